#include "engine/analysis/allocation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

#include <boost/math/tools/toms748_solve.hpp>

#include "engine/deck/deck_cards.h"
#include "engine/files/csv_text.h"
#include "engine/run/worker_pool.h"
#include "graphics/plot_records.h"
#include "model/constituents.h"
#include "model/quality_inputs.h"
#include "model/run_driver.h"
#include "records/record.h"

namespace halveron::engine {

namespace {

constexpr double kTolerance = 1e-4;  // relative width of the final bracket on the factor
constexpr std::uintmax_t kMaxIterations = 60;
constexpr double kFailedRun = -1e6;  // the margin of a trial run that fails: far below any standard
// The largest factor searched: any concentration of a card times it stays a finite 32-bit value.
constexpr double kMostFactor = 1e6;

using Standards = std::vector<float>;  // per junction, from 1; NaN where there is none

// The standard at every junction of a run's profile, by the rule every analysis shares.
Standards standards_at(const Profiles& p, const std::vector<Standard>& standards) {
  const std::vector<double> at = junction_standards(p, standards, graphics::record::dissolved_oxygen);
  return Standards(at.begin(), at.end());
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

// A load card the allocation rewrites: its concentration becomes conc_before times
// (scale times the searched value); scale is 1 but in the search for the common fraction.
struct Target {
  int card;
  float conc_before;
  double scale = 1.0;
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
    cards.set_value(t.card, CardField::concentration, card_value(static_cast<double>(t.conc_before) * (t.scale * factor)));
  }
}

// The model runs of an allocation, counted from every search at once.
struct RunCount {
  std::atomic<int> made{0};
  std::atomic<int> failed{0};
};

// Trial runs of one search: each factor runs once, its outcome kept.
class Trials {
 public:
  // `options`: the changes of the parameters every trial runs with (a probabilistic sample).
  Trials(const DeckCards& cards, std::vector<Target> targets, const Standards& standards, const std::string& path,
         RunCount& runs, const Progress& progress, RunOptions options = {})
      : cards_(cards), targets_(std::move(targets)), standards_(standards), path_(path), runs_(runs),
        progress_(progress), options_(std::move(options)) {}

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
    const RunResult r = runner_.run(Deck::from_text(cards_.text(), path_), options_);
    const int made = ++runs_.made;
    if (!r.ok) ++runs_.failed;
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
  RunCount& runs_;
  const Progress& progress_;
  RunOptions options_;
  Outcome cancelled_;
  Runner runner_;
  std::map<double, Outcome> outcomes_;
  int own_runs_ = 0;
};

std::string describe(const BindingPoint& b) {
  char text[160];
  std::snprintf(text, sizeof text, "DO %.3f mg/L at river mile %.2f (junction %d) against the standard %.2f",
                static_cast<double>(b.do_value), static_cast<double>(b.mile), b.junction,
                static_cast<double>(b.standard));
  return text;
}

// The largest value in [lo, hi] at which every junction meets its standard, by a bracketing
// root finder on the smallest margin; or which end of the range has no answer.
struct Search {
  AnalysisStatus status = AnalysisStatus::ok;
  FactorLimit limit = FactorLimit::none;
  Trials::Outcome end;     // the run at the end of the range that has no answer
  double value = 0.0;
  BindingPoint binding;    // of the run at `value`
  double tolerance = 0.0;  // the margin's change over the final bracket: what "equality" means
  std::string stopped;
};

// `what` names the value in the reason the search stopped.
Search search(Trials& trials, double lo, double hi, const std::string& what) {
  Search s;
  const Trials::Outcome low = trials.at(lo);
  if (!(low.margin() >= 0.0)) {
    s.status = AnalysisStatus::no_answer;
    s.limit = FactorLimit::fails_at_minimum;
    s.end = low;
    return s;
  }
  const Trials::Outcome high = trials.at(hi);
  if (high.margin() >= 0.0) {
    s.status = AnalysisStatus::no_answer;
    s.limit = FactorLimit::holds_at_maximum;
    s.end = high;
    return s;
  }
  std::uintmax_t iterations = kMaxIterations;
  const auto within = [](double a, double b) { return std::fabs(b - a) <= kTolerance * std::max(std::fabs(a), std::fabs(b)); };
  const auto f = [&](double x) { return trials.margin(x); };
  const std::pair<double, double> bracket =
      boost::math::tools::toms748_solve(f, lo, hi, low.margin(), high.margin(), within, iterations);
  const double chosen = trials.margin(bracket.second) >= 0.0 ? bracket.second : bracket.first;
  s.value = chosen;
  s.binding = trials.at(chosen).binding;
  s.tolerance = std::fabs(trials.margin(bracket.second) - trials.margin(bracket.first));
  s.stopped = iterations < kMaxIterations ? "the bracket on " + what + " narrowed to within 1E-4 of it after " +
                                                std::to_string(iterations) + " iterations"
                                          : "the iteration limit of " + std::to_string(kMaxIterations) + " was reached";
  return s;
}

// A load's own factor in the request's range, or why there is none.
Search load_search(Trials& trials, const AllocationRequest& q, const std::string& name, std::string& message) {
  Search s = search(trials, q.min_factor, q.max_factor, "the factor");
  if (s.limit == FactorLimit::fails_at_minimum) {
    message = name + ": the standard is not met even at the minimum factor " + significant_text(q.min_factor) + ": " +
              (s.end.ok ? describe(s.end.binding) : s.end.message);
  } else if (s.limit == FactorLimit::holds_at_maximum) {
    message = name + ": the standard is met even at the maximum factor " + significant_text(q.max_factor) + " (" +
              describe(s.end.binding) + "): raise --max-factor";
  }
  return s;
}

// --- the request against the deck ------------------------------------------------------------

AllocationResult refuse(AnalysisStatus status, std::string message, FactorLimit limit = FactorLimit::none) {
  AllocationResult r;
  r.status = status;
  r.message = std::move(message);
  r.limit = limit;
  return r;
}

std::vector<std::string> default_groups(const DeckCards& cards) {
  std::vector<std::string> groups;
  for (const char* g : {"CBOD", "NBOD", "NH3"}) {
    if (cards.has_group(g)) groups.emplace_back(g);
  }
  return groups;
}

std::string check_standards(const std::vector<Standard>& standards) {
  bool any_do = false;
  for (const Standard& s : standards) {
    if (s.record != graphics::record::dissolved_oxygen) continue;
    any_do = true;
    if (!(s.value > 0.0) || !std::isfinite(s.value)) {
      return "the DO standard " + significant_text(s.value) + " mg/L is out of range: a DO standard is above 0 mg/L";
    }
  }
  return any_do ? std::string() : "no DO standard: give one, or a measured-data file with DO standards";
}

std::string check_request(const AllocationRequest& q) {
  if (q.loads.empty()) return "no load named";
  for (const auto& [name, value] : {std::pair{"minimum", q.min_factor}, std::pair{"maximum", q.max_factor}}) {
    if (!(value >= 0.0 && value <= kMostFactor)) {
      return std::string("the ") + name + " factor " + significant_text(value) + " is out of range: the factors lie from 0 to " +
             significant_text(kMostFactor);
    }
  }
  if (!(q.min_factor < q.max_factor)) return "the minimum factor must be below the maximum factor";
  if (!(q.mos_percent >= 0.0 && q.mos_percent < 100.0)) return "the margin of safety must be 0 to below 100 per cent";
  if (q.probability) {
    if (q.rule != AllocationRule::equal) return "an allocation held to a probability takes the rule equal";
    if (const std::string e = check_probability(*q.probability); !e.empty()) return e;
  }
  return check_standards(q.standards);
}

// The groups whose loads take up oxygen: a factor on them is what the standard limits.
std::string check_groups(const DeckCards& cards, const std::vector<std::string>& groups) {
  for (const std::string& g : groups) {
    const model::Constituent* c = model::is_constituent_group(g) ? model::find_constituent(records::fixed(g, 4)) : nullptr;
    if (c == nullptr) return "group '" + g + "' is not in the deck";
    if (c->kinetics != model::Kinetics::cbod && c->kinetics != model::Kinetics::nitrogenous) {
      return "group '" + g + "' is not an oxygen-demanding load: the groups allocated are CBOD, NBOD and NH3";
    }
    if (!cards.has_group(g)) return "group '" + g + "' is not in the deck";
  }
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

struct LoadSearch {
  Search search;
  std::string message;  // with no answer
  LoadFactor factor;
};

LoadSearch search_load(Trials& trials, const AllocationRequest& q, const std::string& name) {
  LoadSearch l;
  l.search = load_search(trials, q, name, l.message);
  l.factor.load = name;
  l.factor.own_factor = l.factor.factor = l.search.value;
  l.factor.binding = l.search.binding;
  l.factor.binding.binds = l.search.status == AnalysisStatus::ok;
  l.factor.runs = trials.runs();
  l.factor.stopped = l.search.stopped;
  return l;
}

std::vector<LoadSearch> run_searches(const DeckCards& cards, const std::vector<Load>& loads, const Standards& standards,
                                     const AllocationRequest& q, const std::string& path, RunCount& runs) {
  if (q.rule == AllocationRule::equal) {
    Trials trials(cards, all_targets(loads), standards, path, runs, q.progress);
    return {search_load(trials, q, joined_names(loads))};
  }
  std::vector<LoadSearch> searches(loads.size());
  parallel_for(loads.size(), q.jobs, [&](std::size_t k) {
    Trials trials(cards, loads[k].targets, standards, path, runs, q.progress);
    searches[k] = search_load(trials, q, loads[k].name);
  });
  return searches;
}

// With a probability: the equal rule's search made for every sample of the parameters (each
// trial run with the sample's changes), and the factor taken from all of them.
static_assert(kFailedRun == kFailedMargin);
LoadSearch probabilistic_search(const DeckCards& cards, const std::vector<Load>& loads, const Standards& standards,
                                const AllocationRequest& q, const Deck& deck, RunCount& runs,
                                AllocationResult& result) {
  const std::vector<Target> targets = all_targets(loads);
  const std::string& path = deck.path();
  const Progress quiet{nullptr, q.progress.cancel};  // the samples report progress, not their runs
  ProbabilityTrials t;
  LoadSearch l;
  // The deck is a study of one: a code may name it (CODE@DECK), as in the uncertainty analysis.
  if (!Study::of_deck(deck).unit_codes(parameter_codes(q.probability->distributions), t.codes, l.message)) {
    l.search.status = AnalysisStatus::bad_request;
    return l;
  }
  t.own_factor = [&](const UnitChanges& changes) {
    Trials trials(cards, targets, standards, path, runs, quiet, trial_options(changes.front()));
    const Search s = search(trials, q.min_factor, q.max_factor, "the factor");
    using End = SampleFactor::End;
    return SampleFactor{s.limit == FactorLimit::fails_at_minimum   ? End::fails_at_minimum
                        : s.limit == FactorLimit::holds_at_maximum ? End::holds_at_maximum
                                                                   : End::inside,
                        s.value};
  };
  t.margin = [&](const UnitChanges& changes, double factor) {
    Trials trials(cards, targets, standards, path, runs, quiet, trial_options(changes.front()));
    return trials.margin(factor);
  };
  t.min_factor = q.min_factor;
  t.max_factor = q.max_factor;
  t.jobs = q.jobs;
  t.progress = q.progress;
  const int before = runs.made.load();
  const ProbabilitySearch p = search_probability(*q.probability, t);
  l.search.status = p.status;
  l.search.limit = p.end == SampleFactor::End::fails_at_minimum   ? FactorLimit::fails_at_minimum
                   : p.end == SampleFactor::End::holds_at_maximum ? FactorLimit::holds_at_maximum
                                                                  : FactorLimit::none;
  l.message = p.message;
  l.factor.load = joined_names(loads);
  l.factor.own_factor = l.factor.factor = p.factor;
  l.factor.runs = runs.made.load() - before;
  l.factor.stopped = p.stopped;
  result.probability = p.outcome;
  return l;
}

// The `each` rule: every load's own factor holds with the others as in the deck, not with
// the others at theirs. One more search finds the largest common fraction of the own
// factors at which the standard holds with every load at its share; 1 when it holds at the
// own factors already. False, with the reason in the result, when no fraction in the range does.
// `tolerance` is the largest of the own searches' tolerances; it becomes that of the search
// for the fraction when there is one.
bool combine_factors(const DeckCards& cards, const std::vector<Load>& loads, const Standards& standards,
                     const AllocationRequest& q, const std::string& path, RunCount& runs, double& tolerance,
                     AllocationResult& result) {
  std::vector<Target> targets;
  double lowest = 0.0;  // the fraction at which the first own factor reaches the minimum factor
  for (std::size_t k = 0; k < loads.size(); ++k) {
    const LoadFactor& f = result.factors[k];
    for (Target t : loads[k].targets) {
      t.scale = f.own_factor;
      targets.push_back(t);
    }
    if (f.own_factor > 0.0) lowest = std::max(lowest, q.min_factor / f.own_factor);
  }
  Trials trials(cards, targets, standards, path, runs, q.progress);
  double fraction = 1.0;
  const Trials::Outcome& all = trials.at(1.0);
  if (all.margin() >= 0.0) {
    result.combined_stopped = "the own factors hold together";
  } else {
    const Search s = search(trials, lowest, 1.0, "the common fraction");
    if (s.limit == FactorLimit::fails_at_minimum) {
      result = refuse(AnalysisStatus::no_answer,
                      "the loads together do not meet the standard even with every factor at its share " +
                          significant_text(lowest) + " of its own, the least the minimum factor " +
                          significant_text(q.min_factor) + " allows: " + (s.end.ok ? describe(s.end.binding) : s.end.message),
                      FactorLimit::fails_at_minimum);
      return false;
    }
    fraction = s.value;
    tolerance = s.tolerance;
    result.combined_stopped = s.stopped;
  }
  result.common_fraction = fraction;
  result.combined_runs = trials.runs();
  for (LoadFactor& f : result.factors) f.factor = f.own_factor * fraction;
  return true;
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

// The request's loads in the deck, or the reason they cannot be allocated.
AllocationResult find_targets(const DeckCards& cards, const AllocationRequest& request, std::vector<Load>& loads) {
  AllocationResult result;
  result.groups = request.groups.empty() ? default_groups(cards) : request.groups;
  if (result.groups.empty()) return refuse(AnalysisStatus::bad_request, "the deck has no CBOD, NBOD or NH3 group");
  if (const std::string e = check_groups(cards, result.groups); !e.empty()) return refuse(AnalysisStatus::bad_request, e);
  if (const std::string e = find_loads(cards, request, result.groups, loads); !e.empty()) {
    return refuse(AnalysisStatus::bad_request, e);
  }
  result.status = AnalysisStatus::ok;
  return result;
}

// The allowed and the allocated deck run, their binding points and the table.
void finish(const DeckCards& cards, const std::vector<Load>& loads, const Standards& standards, const Deck& deck,
            const AllocationRequest& request, double tolerance, RunCount& runs, AllocationResult& result) {
  for (LoadFactor& f : result.factors) f.factor_with_mos = f.factor * (1.0 - request.mos_percent / 100.0);
  const DeckCards allowed = allocated_cards(cards, loads, result.factors, false);
  const DeckCards with_mos = allocated_cards(cards, loads, result.factors, true);
  const RunResult allowed_run = run(Deck::from_text(allowed.text(), deck.path()), {});
  result.allocated = run(Deck::from_text(with_mos.text(), deck.path()), {});
  runs.made += 2;
  runs.failed += static_cast<int>(!allowed_run.ok) + static_cast<int>(!result.allocated.ok);
  if (!allowed_run.ok || !result.allocated.ok) {
    result = refuse(AnalysisStatus::no_answer,
                    "the allocated deck does not run: " + first_message(allowed_run.ok ? result.allocated : allowed_run));
    return;
  }
  result.binding = binding_of(allowed_run, standards);
  result.binding_with_mos = binding_of(result.allocated, standards);
  // Within the search's tolerance of the standard: the point binds the allocation.
  result.binding.binds = result.binding.margin() <= tolerance;
  result.binding_with_mos.binds = result.binding_with_mos.margin() <= tolerance;
  result.rows = rows_of(cards, allowed, with_mos, loads);
  result.deck_text = with_mos.text();
  result.path = deck.path();
}

bool cancelled(const AllocationRequest& request) { return request.progress.cancel != nullptr && request.progress.cancel->load(); }

}  // namespace

AllocationResult allocate(const Deck& deck, const AllocationRequest& request) {
  if (const std::string e = check_request(request); !e.empty()) return refuse(AnalysisStatus::bad_request, e);
  const DeckCards cards = DeckCards::parse(deck.text());
  if (!cards.problem().text.empty()) {
    return refuse(AnalysisStatus::deck_fails, "line " + std::to_string(cards.problem().line) + ": " + cards.problem().text);
  }
  std::vector<Load> loads;
  AllocationResult result = find_targets(cards, request, loads);
  if (!result.ok()) return result;

  RunCount runs;
  const auto counted = [&runs](AllocationResult r) {
    r.runs_made = static_cast<std::size_t>(runs.made.load());
    r.runs_failed = static_cast<std::size_t>(runs.failed.load());
    return r;
  };
  result.before = run(deck, {});
  ++runs.made;
  if (!result.before.ok) {
    ++runs.failed;
    return counted(refuse(AnalysisStatus::deck_fails, "the deck does not run: " + first_message(result.before)));
  }
  const Standards standards = standards_at(result.before.profiles, request.standards);
  if (!any_standard(standards)) return counted(refuse(AnalysisStatus::bad_request, "no junction lies in a reach with a DO standard"));
  result.binding_before = binding_of(result.before, standards);

  std::vector<LoadSearch> searches =
      request.probability ? std::vector<LoadSearch>{probabilistic_search(cards, loads, standards, request, deck, runs, result)}
                          : run_searches(cards, loads, standards, request, deck.path(), runs);
  if (cancelled(request)) return counted(refuse(AnalysisStatus::cancelled, "the allocation was cancelled"));
  double tolerance = 0.0;  // of the margin, for telling a binding point from one with room left
  for (LoadSearch& s : searches) {
    if (!s.message.empty()) return counted(refuse(s.search.status, s.message, s.search.limit));
    tolerance = std::max(tolerance, s.search.tolerance);
    result.factors.push_back(std::move(s.factor));
  }
  const bool combined = request.rule != AllocationRule::each ||
                        combine_factors(cards, loads, standards, request, deck.path(), runs, tolerance, result);
  // A cancel shows in the search as runs that fail: it is told before what they made of it.
  if (cancelled(request)) return counted(refuse(AnalysisStatus::cancelled, "the allocation was cancelled"));
  if (!combined) return counted(std::move(result));
  finish(cards, loads, standards, deck, request, tolerance, runs, result);
  if (result.probability) result.binding.binds = result.binding_with_mos.binds = false;  // the deck's rates hold no equality
  return counted(std::move(result));
}

}  // namespace halveron::engine
