#include "engine/analysis/allocation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <thread>

#include <boost/math/tools/toms748_solve.hpp>

#include "engine/deck/deck_cards.h"
#include "graphics/graph_renderer.h"
#include "graphics/units.h"
#include "model/quality_inputs.h"
#include "model/run_driver.h"
#include "records/record.h"
#include "graphics/plot_records.h"

namespace halveron::engine {

namespace {

constexpr double kTolerance = 1e-4;  // relative width of the final bracket on the factor
constexpr std::uintmax_t kMaxIterations = 60;
constexpr double kFailedRun = -1e6;  // the margin of a trial run that fails: far below any standard

using Standards = std::vector<float>;  // per junction, from 1; NaN where there is none

// The standard at every junction of a run's profile.
Standards junction_standards(const Profiles& p, const DoStandard& standard) {
  Standards s(static_cast<std::size_t>(p.points), std::numeric_limits<float>::quiet_NaN());
  for (int j = 1; j <= p.points; ++j) {
    float& value = s[static_cast<std::size_t>(j - 1)];
    if (standard.everywhere) {
      value = *standard.everywhere;
      continue;
    }
    if (!standard.measured) continue;
    const graphics::MeasuredData& m = *standard.measured;
    const float km = p.record[0][static_cast<std::size_t>(j - 1)];
    for (int k = 1; k <= m.n_standards; ++k) {
      const float low = std::min(m.std_km_lower[k], m.std_km_upper[k]);
      const float high = std::max(m.std_km_lower[k], m.std_km_upper[k]);
      if (m.std_record[k] != graphics::record::dissolved_oxygen || km < low || km > high) continue;
      if (std::isnan(value) || m.std_value[k] > value) value = m.std_value[k];
    }
  }
  return s;
}

bool any_standard(const Standards& s) {
  return std::any_of(s.begin(), s.end(), [](float v) { return !std::isnan(v); });
}

BindingPoint binding_of(const RunResult& r, const Standards& standards) {
  BindingPoint b;
  bool first = true;
  for (int j = 1; j <= r.profiles.points; ++j) {
    const float standard = standards[static_cast<std::size_t>(j - 1)];
    if (std::isnan(standard)) continue;
    const float value = r.profiles.value(graphics::record::dissolved_oxygen, j);
    if (first || value - standard < b.margin()) {
      b = {j, r.profiles.mile[static_cast<std::size_t>(j - 1)], value, standard};
      first = false;
    }
  }
  return b;
}

// A load card the allocation rewrites.
struct Target {
  int card;
  float conc_before;
};

// A concentration to write: seven significant digits, as many as a 32-bit value carries, so
// that the card shows "11.30337" rather than the nine digits that tell every float apart.
float card_value(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.7g", value);
  return std::strtof(text, nullptr);
}

// The deck with its targets' concentrations at `factor` times their own.
void write_factor(DeckCards& cards, const std::vector<Target>& targets, double factor) {
  for (const Target& t : targets) {
    cards.set_value(t.card, CardField::concentration, card_value(static_cast<double>(t.conc_before) * factor));
  }
}

// Trial runs of one search: each factor runs once, its outcome kept.
class Trials {
 public:
  Trials(const DeckCards& cards, std::vector<Target> targets, const Standards& standards, const std::string& path,
         std::atomic<int>& runs, const Progress& progress)
      : cards_(cards), targets_(std::move(targets)), standards_(standards), path_(path), runs_(runs),
        progress_(progress) {}

  struct Outcome {
    bool ok = false;
    BindingPoint binding;
    std::string message;
    double margin() const { return ok ? static_cast<double>(binding.margin()) : kFailedRun; }
  };

  const Outcome& at(double factor) {
    auto found = outcomes_.find(factor);
    if (found != outcomes_.end()) return found->second;
    Outcome o;
    if (progress_.cancel != nullptr && progress_.cancel->load()) {
      o.message = "cancelled";  // not kept: a cancelled search is not resumed
      cancelled_ = o;
      return cancelled_;
    }
    write_factor(cards_, targets_, factor);
    const RunResult r = runner_.run(Deck::from_text(cards_.text(), path_), {});
    const int made = ++runs_;
    ++own_runs_;
    if (progress_.on_progress) progress_.on_progress(static_cast<std::size_t>(made), 0);
    o.ok = r.ok;
    if (r.ok) o.binding = binding_of(r, standards_);
    else o.message = first_message(r);
    return outcomes_.emplace(factor, o).first->second;
  }
  double margin(double factor) { return at(factor).margin(); }
  int runs() const { return own_runs_; }

 private:
  DeckCards cards_;
  std::vector<Target> targets_;
  const Standards& standards_;
  const std::string& path_;
  std::atomic<int>& runs_;
  const Progress& progress_;
  Outcome cancelled_;
  Runner runner_;
  std::map<double, Outcome> outcomes_;
  int own_runs_ = 0;
};

struct Search {
  AllocationStatus status = AllocationStatus::ok;
  std::string error;
  LoadFactor factor;
};

std::string mile_text(float mile) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(mile));
  return text;
}

std::string describe(const BindingPoint& b) {
  char text[160];
  std::snprintf(text, sizeof text, "DO %.3f mg/L at river mile %.2f (junction %d) against the standard %.2f",
                static_cast<double>(b.do_value), static_cast<double>(b.mile), b.junction,
                static_cast<double>(b.standard));
  return text;
}

std::string factor_text(double f) {
  char text[40];
  std::snprintf(text, sizeof text, "%g", f);
  return text;
}

// The largest factor in [min, max] at which every junction meets its standard.
Search search(Trials& trials, const AllocationRequest& request, const std::string& name) {
  Search s;
  s.factor.load = name;
  const double lo = request.min_factor, hi = request.max_factor;
  const Trials::Outcome low = trials.at(lo);
  if (!(low.margin() >= 0.0)) {
    s.status = AllocationStatus::fails_at_minimum;
    s.error = name + ": the standard is not met even at the minimum factor " + factor_text(lo) + ": " +
              (low.ok ? describe(low.binding) : low.message);
    return s;
  }
  const Trials::Outcome high = trials.at(hi);
  if (high.margin() >= 0.0) {
    s.status = AllocationStatus::holds_at_maximum;
    s.error = name + ": the standard is met even at the maximum factor " + factor_text(hi) + " (" +
              describe(high.binding) + "): raise --max-factor";
    return s;
  }
  std::uintmax_t iterations = kMaxIterations;
  const auto within = [](double a, double b) { return std::fabs(b - a) <= kTolerance * std::max(std::fabs(a), std::fabs(b)); };
  const auto f = [&](double x) { return trials.margin(x); };
  const std::pair<double, double> bracket =
      boost::math::tools::toms748_solve(f, lo, hi, low.margin(), high.margin(), within, iterations);
  const double chosen = trials.margin(bracket.second) >= 0.0 ? bracket.second : bracket.first;
  s.factor.factor = chosen;
  s.factor.factor_with_mos = chosen * (1.0 - request.mos_percent / 100.0);
  s.factor.binding = trials.at(chosen).binding;
  s.factor.runs = trials.runs();
  s.factor.stopped = iterations < kMaxIterations
                         ? "the bracket on the factor narrowed to within 1E-4 of it after " + std::to_string(iterations) + " iterations"
                         : "the iteration limit of " + std::to_string(kMaxIterations) + " was reached";
  return s;
}

// --- the request against the deck ------------------------------------------------------------

AllocationResult refuse(AllocationStatus status, std::string error) {
  AllocationResult r;
  r.status = status;
  r.error = std::move(error);
  return r;
}

std::vector<std::string> default_groups(const DeckCards& cards) {
  std::vector<std::string> groups;
  for (const char* g : {"CBOD", "NBOD", "NH3"}) {
    if (cards.has_group(g)) groups.emplace_back(g);
  }
  return groups;
}

std::string check_request(const AllocationRequest& q) {
  if (q.loads.empty()) return "no load named";
  if (!std::isfinite(q.min_factor) || !std::isfinite(q.max_factor) || q.min_factor < 0.0) {
    return "the factors must be finite and the minimum not below 0";
  }
  if (!(q.min_factor < q.max_factor)) return "the minimum factor must be below the maximum factor";
  if (!(q.mos_percent >= 0.0 && q.mos_percent < 100.0)) return "the margin of safety must be 0 to below 100 per cent";
  if (q.standard.everywhere && !std::isfinite(*q.standard.everywhere)) return "the standard is not a number";
  if (!q.standard.everywhere && !q.standard.measured) return "no DO standard: give one, or a measured-data file with DO standards";
  return {};
}

struct Load {
  std::string name;
  std::vector<Target> targets;
};

// The load cards of every named load; an error when a name matches none or repeats a card.
std::string find_loads(const DeckCards& cards, const AllocationRequest& q, const std::vector<std::string>& groups,
                       std::vector<Load>& loads) {
  std::vector<int> taken;
  for (const std::string& name : q.loads) {
    const LabelMatch m = cards.find_load(name, groups);
    if (!m.error.empty()) return m.error;
    Load load{name, {}};
    for (int p : m.cards) {
      if (std::find(taken.begin(), taken.end(), p) != taken.end()) {
        return "load '" + name + "' names a card that another named load names too (line " +
               std::to_string(cards.card(p).line) + ")";
      }
      taken.push_back(p);
      load.targets.push_back({p, cards.value(p, CardField::concentration).value});
    }
    loads.push_back(std::move(load));
  }
  return {};
}

// --- the searches ----------------------------------------------------------------------------

std::vector<Target> all_targets(const std::vector<Load>& loads) {
  std::vector<Target> all;
  for (const Load& l : loads) all.insert(all.end(), l.targets.begin(), l.targets.end());
  return all;
}

std::string joined_names(const std::vector<Load>& loads) {
  std::string names;
  for (const Load& l : loads) names += (names.empty() ? "" : ",") + l.name;
  return names;
}

std::vector<Search> run_searches(const DeckCards& cards, const std::vector<Load>& loads, const Standards& standards,
                                 const AllocationRequest& q, const std::string& path, std::atomic<int>& runs) {
  if (q.rule == AllocationRule::equal) {
    Trials trials(cards, all_targets(loads), standards, path, runs, q.progress);
    return {search(trials, q, joined_names(loads))};
  }
  std::vector<Search> searches(loads.size());
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t k = next++; k < loads.size(); k = next++) {
      Trials trials(cards, loads[k].targets, standards, path, runs, q.progress);
      searches[k] = search(trials, q, loads[k].name);
    }
  };
  const int count = worker_count(q.jobs, loads.size());
  std::vector<std::thread> threads;
  for (int t = 1; t < count; ++t) threads.emplace_back(worker);
  worker();
  for (std::thread& t : threads) t.join();
  return searches;
}

// Every load's cards at its factor (with or without the margin of safety).
DeckCards allocated_cards(const DeckCards& cards, const std::vector<Load>& loads, const std::vector<LoadFactor>& factors,
                          bool with_mos) {
  DeckCards out = cards;
  for (std::size_t k = 0; k < loads.size(); ++k) {
    const LoadFactor& f = factors[std::min(k, factors.size() - 1)];
    write_factor(out, loads[k].targets, with_mos ? f.factor_with_mos : f.factor);
  }
  return out;
}

std::vector<AllocationRow> rows_of(const DeckCards& before, const DeckCards& allowed, const DeckCards& with_mos,
                                   const std::vector<Load>& loads) {
  const double k = model::kLbPerDayPerCfsMgL;
  std::vector<AllocationRow> rows;
  for (const Load& l : loads) {
    for (const Target& t : l.targets) {
      AllocationRow r;
      r.load = l.name;
      r.group = before.card(t.card).group;
      r.river_mile = before.value(t.card, CardField::mile).value;
      r.flow_cfs = before.value(t.card, CardField::flow).value;
      r.conc_before = t.conc_before;
      r.conc_allowed = allowed.value(t.card, CardField::concentration).value;
      r.conc_with_mos = with_mos.value(t.card, CardField::concentration).value;
      r.load_before = r.flow_cfs * static_cast<double>(r.conc_before) * k;
      r.load_allowed = r.flow_cfs * static_cast<double>(r.conc_allowed) * k;
      r.load_with_mos = r.flow_cfs * static_cast<double>(r.conc_with_mos) * k;
      rows.push_back(r);
    }
  }
  return rows;
}

}  // namespace

AllocationResult allocate(const Deck& deck, const AllocationRequest& request) {
  if (const std::string e = check_request(request); !e.empty()) return refuse(AllocationStatus::bad_request, e);
  const DeckCards cards = DeckCards::parse(deck.text());
  if (!cards.problem().text.empty()) {
    return refuse(AllocationStatus::deck_fails, "line " + std::to_string(cards.problem().line) + ": " + cards.problem().text);
  }
  AllocationResult result;
  result.groups = request.groups.empty() ? default_groups(cards) : request.groups;
  if (result.groups.empty()) return refuse(AllocationStatus::bad_request, "the deck has no CBOD, NBOD or NH3 group");
  for (const std::string& g : result.groups) {
    if (!model::is_constituent_group(g) || !cards.has_group(g)) {
      return refuse(AllocationStatus::bad_request, "group '" + g + "' is not in the deck");
    }
  }
  std::vector<Load> loads;
  if (const std::string e = find_loads(cards, request, result.groups, loads); !e.empty()) {
    return refuse(AllocationStatus::bad_request, e);
  }

  std::atomic<int> runs{0};
  result.before = run(deck, {});
  ++runs;
  if (!result.before.ok) return refuse(AllocationStatus::deck_fails, "the deck does not run: " + first_message(result.before));
  const Standards standards = junction_standards(result.before.profiles, request.standard);
  if (!any_standard(standards)) return refuse(AllocationStatus::bad_request, "no junction lies in a reach with a DO standard");
  result.binding_before = binding_of(result.before, standards);

  std::vector<Search> searches = run_searches(cards, loads, standards, request, deck.path(), runs);
  if (request.progress.cancel != nullptr && request.progress.cancel->load()) {
    AllocationResult cancelled = refuse(AllocationStatus::cancelled, "the allocation was cancelled");
    cancelled.model_runs = runs;
    return cancelled;
  }
  for (Search& s : searches) {
    if (s.status != AllocationStatus::ok) {
      AllocationResult failed = refuse(s.status, s.error);
      failed.model_runs = runs;
      return failed;
    }
    result.factors.push_back(std::move(s.factor));
  }

  const DeckCards allowed = allocated_cards(cards, loads, result.factors, false);
  const DeckCards with_mos = allocated_cards(cards, loads, result.factors, true);
  const RunResult allowed_run = run(Deck::from_text(allowed.text(), deck.path()), {});
  result.allocated = run(Deck::from_text(with_mos.text(), deck.path()), {});
  runs += 2;
  if (!allowed_run.ok || !result.allocated.ok) {
    return refuse(AllocationStatus::deck_fails, "the allocated deck does not run: " +
                                                    first_message(allowed_run.ok ? result.allocated : allowed_run));
  }
  result.binding = binding_of(allowed_run, standards);
  result.binding_with_mos = binding_of(result.allocated, standards);
  result.rows = rows_of(cards, allowed, with_mos, loads);
  result.deck_text = with_mos.text();
  result.path = deck.path();
  result.model_runs = runs;
  return result;
}

AllocationGraph allocation_graph(const AllocationResult& result, const DoStandard& standard) {
  const Profiles& p = result.allocated.profiles;
  AllocationGraph graph;
  graph.g = std::make_unique<graphics::GraphicsState>();
  graphics::GraphicsState* g = graph.g.get();
  graphics::UNITS(*g);
  graphics::set_conservative_unit(*g, result.allocated.cons_code);
  g->plot_npoints = std::min(p.points, graphics::kPlotPoints);
  for (int r = 0; r <= graphics::kPlotRecords; ++r) {
    for (int i = 1; i <= g->plot_npoints; ++i) g->plot_data(r, i) = p.record[static_cast<std::size_t>(r)][static_cast<std::size_t>(i - 1)];
  }
  g->plot_title = records::fixed(result.allocated.title, 80);

  graph.obs = std::make_unique<graphics::MeasuredData>();
  graphics::MeasuredData* obs = graph.obs.get();
  if (standard.measured) *obs = *standard.measured;
  if (standard.everywhere && p.points > 0) {
    // One standard line over the whole river in place of the file's DO standards.
    int kept = 0;
    for (int k = 1; k <= obs->n_standards; ++k) {
      if (obs->std_record[k] == graphics::record::dissolved_oxygen) continue;
      ++kept;
      obs->std_record[kept] = obs->std_record[k];
      obs->std_value[kept] = obs->std_value[k];
      obs->std_km_upper[kept] = obs->std_km_upper[k];
      obs->std_km_lower[kept] = obs->std_km_lower[k];
    }
    obs->n_standards = std::min(kept + 1, graphics::kMaxStandards);
    obs->std_record[obs->n_standards] = graphics::record::dissolved_oxygen;
    obs->std_value[obs->n_standards] = *standard.everywhere;
    obs->std_km_lower[obs->n_standards] = p.record[0].front();
    obs->std_km_upper[obs->n_standards] = p.record[0].back();
  }

  graphics::GraphOverlays& overlays = graph.overlays;
  if (result.before.profiles.points == p.points) {
    graphics::OverlayCurve before;
    before.values = result.before.profiles.record[graphics::record::dissolved_oxygen];
    before.style = graphics::LineStyle::dashed;
    before.colour = graphics::rgb(90, 90, 90);
    before.caption = "DO before allocation";
    overlays.curves.push_back(std::move(before));
  }
  const BindingPoint& b = result.binding_with_mos;
  if (b.junction >= 1 && b.junction <= p.points) {
    graphics::OverlayPoint point;
    point.km = p.record[0][static_cast<std::size_t>(b.junction - 1)];
    point.value = b.do_value;
    point.colour = graphics::rgb(0, 0, 0);
    point.caption = "binding: mile " + mile_text(b.mile);
    overlays.points.push_back(std::move(point));
  }
  graph.options.dateflag = false;  // the graph shows an analysis, not one dated run
  graph.options.datafile = result.path;
  return graph;
}

void draw_allocation(const AllocationResult& result, const DoStandard& standard, graphics::DrawingSurface& surface) {
  const AllocationGraph graph = allocation_graph(result, standard);
  graphics::WINDRAW(graphics::record::dissolved_oxygen, *graph.g, *graph.obs, graph.options, surface, graph.overlays);
}

}  // namespace halveron::engine
