#include "engine/analysis/allocation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include <boost/math/tools/toms748_solve.hpp>

#include "engine/analysis/allocation_loads.h"
#include "engine/analysis/allocation_sites.h"
#include "engine/files/csv_text.h"
#include "engine/run/worker_pool.h"
#include "engine/study/study.h"
#include "graphics/plot_records.h"
#include "model/constituents.h"
#include "model/quality_inputs.h"
#include "records/record.h"

namespace halveron::engine {

namespace {

constexpr double kTolerance = 1e-4;  // relative width of the final bracket on the factor
constexpr std::uintmax_t kMaxIterations = 60;
constexpr double kFailedRun = -1e6;  // the margin of a trial run that fails: far below any standard
// The largest factor searched: any concentration of a card times it stays a finite 32-bit value.
constexpr double kMostFactor = 1e6;

// The model runs of an allocation, counted from every search at once.
struct RunCount {
  std::atomic<int> made{0};
  std::atomic<int> failed{0};
};

// Trial runs of one search: each factor runs every member of the study once, its outcome kept.
class Trials {
 public:
  // `changes`: the parameters' changes every trial runs with, by site (a probabilistic sample).
  Trials(const AllocationDecks& study, std::vector<Target> targets, RunCount& runs, const Progress& progress,
         UnitChanges changes = {})
      : study_(study), targets_(std::move(targets)), runs_(runs), progress_(progress), changes_(std::move(changes)) {
    if (!changes_.empty()) options_ = trial_options({});
    for (const AllocationSite& s : study.sites) cards_.push_back(s.cards);
    touched_.assign(study.sites.size(), 0);
  }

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
    write_factor(cards_, touched_, targets_, factor);
    const SitesRun r = run_sites(study_, &cards_, &touched_, runner_, options_, nullptr, changes_.empty() ? nullptr : &changes_);
    // A trial is one model run per deck: counted as they are, so a study of one counts as before.
    int made = 0;
    for (const RunResult& x : r.runs) {
      made = ++runs_.made;
      if (!x.ok) ++runs_.failed;
    }
    own_runs_ += static_cast<int>(r.runs.size());
    if (progress_.on_progress) progress_.on_progress(static_cast<std::size_t>(made), 0);
    o.ok = r.ok;
    if (r.ok) o.binding = closest_point(study_, r.runs).point;
    else o.message = r.message;
    return outcomes_.emplace(factor, o).first->second;
  }
  double margin(double factor) { return at(factor).margin(); }
  int runs() const { return own_runs_; }

 private:
  const AllocationDecks& study_;
  std::vector<Target> targets_;
  RunCount& runs_;
  const Progress& progress_;
  UnitChanges changes_;
  RunOptions options_;
  std::vector<DeckCards> cards_;
  std::vector<char> touched_;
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
  std::string where;
  if (!b.deck.empty()) where = "deck " + b.deck;
  if (!b.reach.empty()) where += (where.empty() ? "" : ", ") + std::string("reach ") + b.reach;
  return where.empty() ? std::string(text) : where + ": " + text;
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
  bool bracketed = false;  // the value is a root of the margin, not an end of the range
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
  s.bracketed = true;
  s.binding = trials.at(chosen).binding;
  s.tolerance = std::fabs(trials.margin(bracket.second) - trials.margin(bracket.first));
  s.stopped = iterations < kMaxIterations ? "the bracket on " + what + " narrowed to within 1E-4 of it after " +
                                                std::to_string(iterations) + " iterations"
                                          : "the iteration limit of " + std::to_string(kMaxIterations) + " was reached";
  return s;
}

// A load's own factor in the request's range, or why there is none. The removal rule
// searches the share its treatment leaves, from 0 to 1: a standard met with none removed is
// an answer, no removal.
Search load_search(Trials& trials, const AllocationRequest& q, const std::string& name, std::string& message) {
  const bool removal = q.rule == AllocationRule::removal;
  const double lo = removal ? 0.0 : q.min_factor, hi = removal ? 1.0 : q.max_factor;
  Search s = search(trials, lo, hi, removal ? "the share left" : "the factor");
  if (removal && s.limit == FactorLimit::holds_at_maximum) {
    s.status = AnalysisStatus::ok;
    s.limit = FactorLimit::none;
    s.value = 1.0;
    s.binding = s.end.binding;
    s.stopped = "the standard is met with no removal";
  } else if (s.limit == FactorLimit::fails_at_minimum) {
    message = name + ": the standard is not met even " +
              (removal ? std::string("with all of it removed") : "at the minimum factor " + significant_text(q.min_factor)) +
              ": " + (s.end.ok ? describe(s.end.binding) : s.end.message);
  } else if (s.limit == FactorLimit::holds_at_maximum) {
    message = name + ": the standard is met even at the maximum factor " + significant_text(q.max_factor) + " (" +
              describe(s.end.binding) + "): raise --max-factor";
  }
  return s;
}

// --- the request against the study ----------------------------------------------------------

AllocationResult refuse(AnalysisStatus status, std::string message, FactorLimit limit = FactorLimit::none) {
  AllocationResult r;
  r.status = status;
  r.message = std::move(message);
  r.limit = limit;
  return r;
}

std::string check_standards(const std::vector<Standard>& standards, bool& any_do) {
  for (const Standard& s : standards) {
    if (s.record != graphics::record::dissolved_oxygen) continue;
    any_do = true;
    if (!(s.value > 0.0) || !std::isfinite(s.value)) {
      return "the DO standard " + significant_text(s.value) + " mg/L is out of range: a DO standard is above 0 mg/L";
    }
  }
  return {};
}

std::string check_request(const AllocationRequest& q, const AllocationDecks& study) {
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
  if (const std::string e = check_raw(q); !e.empty()) return e;
  bool any_do = false;
  if (const std::string e = check_standards(q.standards, any_do); !e.empty()) return e;
  for (const AllocationSite& s : study.sites) {
    if (const std::string e = check_standards(s.standards, any_do); !e.empty()) return e;
  }
  return any_do ? std::string() : "no DO standard: give one, or a measured-data file with DO standards";
}

// The standards of every site at its junctions, from the run of the deck as given.
void place_standards(AllocationDecks& study, const SitesRun& before, const AllocationRequest& q) {
  for (std::size_t s = 0; s < study.sites.size(); ++s) {
    AllocationSite& site = study.sites[s];
    const std::vector<Standard>& given = site.standards.empty() ? q.standards : site.standards;
    const std::vector<double> at = junction_standards(before.runs[s].profiles, given, graphics::record::dissolved_oxygen);
    site.at.assign(at.begin(), at.end());
  }
}

bool any_standard(const AllocationDecks& study) {
  for (const AllocationSite& s : study.sites) {
    if (std::any_of(s.at.begin(), s.at.end(), [](float v) { return !std::isnan(v); })) return true;
  }
  return false;
}

// --- the searches ----------------------------------------------------------------------------

std::vector<Target> all_targets(const std::vector<AllocationLoad>& loads) {
  std::vector<Target> all;
  for (const AllocationLoad& l : loads) all.insert(all.end(), l.targets.begin(), l.targets.end());
  return all;
}

std::string joined_names(const std::vector<AllocationLoad>& loads) {
  std::string names;
  for (const AllocationLoad& l : loads) names += (names.empty() ? "" : ",") + l.name;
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
  l.factor.binding.binds = l.search.bracketed;
  l.factor.runs = trials.runs();
  l.factor.stopped = l.search.stopped;
  return l;
}

std::vector<LoadSearch> run_searches(const AllocationDecks& study, const std::vector<AllocationLoad>& loads,
                                     const AllocationRequest& q, RunCount& runs) {
  if (q.rule != AllocationRule::each) {
    Trials trials(study, all_targets(loads), runs, q.progress);
    return {search_load(trials, q, joined_names(loads))};
  }
  std::vector<LoadSearch> searches(loads.size());
  parallel_for(loads.size(), q.jobs, [&](std::size_t k) {
    Trials trials(study, loads[k].targets, runs, q.progress);
    searches[k] = search_load(trials, q, loads[k].name);
  });
  return searches;
}

// With a probability: the equal rule's search made for every sample of the parameters (each
// trial run with the sample's changes), and the factor taken from all of them.
static_assert(kFailedRun == kFailedMargin);
LoadSearch probabilistic_search(const AllocationDecks& study, const std::vector<AllocationLoad>& loads,
                                const AllocationRequest& q, RunCount& runs, AllocationResult& result) {
  const std::vector<Target> targets = all_targets(loads);
  const Progress quiet{nullptr, q.progress.cancel};  // the samples report progress, not their runs
  ProbabilityTrials t;
  LoadSearch l;
  // A code may name a deck or reach of the study (CODE@NAME), as in the uncertainty analysis.
  if (!split_codes(unit_names(study), parameter_codes(q.probability->distributions), t.codes, l.message)) {
    l.search.status = AnalysisStatus::bad_request;
    return l;
  }
  t.own_factor = [&](const UnitChanges& changes) {
    Trials trials(study, targets, runs, quiet, changes);
    const Search s = search(trials, q.min_factor, q.max_factor, "the factor");
    using End = SampleFactor::End;
    return SampleFactor{s.limit == FactorLimit::fails_at_minimum   ? End::fails_at_minimum
                        : s.limit == FactorLimit::holds_at_maximum ? End::holds_at_maximum
                                                                   : End::inside,
                        s.value};
  };
  t.margin = [&](const UnitChanges& changes, double factor) {
    Trials trials(study, targets, runs, quiet, changes);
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
bool combine_factors(const AllocationDecks& study, const std::vector<AllocationLoad>& loads, const AllocationRequest& q,
                     RunCount& runs, double& tolerance, AllocationResult& result) {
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
  Trials trials(study, targets, runs, q.progress);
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

// --- the allocated study ---------------------------------------------------------------------

struct AllocatedCards {
  std::vector<DeckCards> cards;
  std::vector<char> touched;
};

// Every load's cards at its factor (with or without the margin of safety).
AllocatedCards allocated_cards(const AllocationDecks& study, const std::vector<AllocationLoad>& loads,
                               const std::vector<LoadFactor>& factors, bool with_mos) {
  AllocatedCards out;
  for (const AllocationSite& s : study.sites) out.cards.push_back(s.cards);
  out.touched.assign(study.sites.size(), 0);
  for (std::size_t k = 0; k < loads.size(); ++k) {
    const LoadFactor& f = factors[std::min(k, factors.size() - 1)];
    write_factor(out.cards, out.touched, loads[k].targets, with_mos ? f.factor_with_mos : f.factor);
  }
  return out;
}

std::vector<AllocationRow> rows_of(const AllocationDecks& study, const AllocatedCards& allowed,
                                   const AllocatedCards& with_mos, const std::vector<AllocationLoad>& loads) {
  const double k = model::kLbPerDayPerCfsMgL;
  std::vector<AllocationRow> rows;
  // By deck, then reach, each in request order.
  for (std::size_t s = 0; s < study.sites.size(); ++s) {
    const AllocationSite& site = study.sites[s];
    for (const AllocationLoad& l : loads) {
      for (const Target& t : l.targets) {
        if (t.site != static_cast<int>(s)) continue;
        AllocationRow r;
        r.deck = site.deck_name;
        r.reach = site.reach_name;
        r.load = l.name;
        r.group = site.cards.card(t.card).group;
        r.river_mile = site.cards.value(t.card, CardField::mile).value;
        r.flow_cfs = site.cards.value(t.card, CardField::flow).value;
        r.conc_before = t.conc_before;
        r.conc_allowed = allowed.cards[s].value(t.card, CardField::concentration).value;
        r.conc_with_mos = with_mos.cards[s].value(t.card, CardField::concentration).value;
        r.load_before = r.flow_cfs * static_cast<double>(r.conc_before) * k;
        r.load_allowed = r.flow_cfs * static_cast<double>(r.conc_allowed) * k;
        r.load_with_mos = r.flow_cfs * static_cast<double>(r.conc_with_mos) * k;
        rows.push_back(r);
      }
    }
  }
  return rows;
}

// Per member, its point closest to the standard.
std::vector<BindingPoint> deck_bindings(const AllocationDecks& study, const SitesRun& run) {
  std::vector<BindingPoint> out;
  for (std::size_t m = 0; m < study.members.size(); ++m) {
    std::vector<int> sites;
    for (std::size_t s = 0; s < study.sites.size(); ++s) {
      if (study.sites[s].member == static_cast<int>(m)) sites.push_back(static_cast<int>(s));
    }
    const SitePoint p = closest_point(study, run.runs, sites);
    out.push_back(p.point);
    if (p.site < 0) {
      out.back().deck = study.members[m].name;
      out.back().junction = 0;
    }
  }
  return out;
}

// The allowed and the allocated study run, their binding points, the table and the decks.
void finish(const AllocationDecks& study, const std::vector<AllocationLoad>& loads, const SitesRun& before,
            const AllocationRequest& request, double tolerance, RunCount& runs, AllocationResult& result) {
  for (LoadFactor& f : result.factors) f.factor_with_mos = f.factor * (1.0 - request.mos_percent / 100.0);
  const AllocatedCards allowed = allocated_cards(study, loads, result.factors, false);
  const AllocatedCards with_mos = allocated_cards(study, loads, result.factors, true);
  Runner runner;
  std::vector<NonpointLoads> nonpoint;
  const SitesRun allowed_run = run_sites(study, &allowed.cards, &allowed.touched, runner, {}, &nonpoint);
  const SitesRun allocated = run_sites(study, &with_mos.cards, &with_mos.touched, runner);
  for (const SitesRun* r : {&allowed_run, &allocated}) {
    for (const RunResult& x : r->runs) {
      ++runs.made;
      runs.failed += static_cast<int>(!x.ok);
    }
  }
  if (!allowed_run.ok || !allocated.ok) {
    result = refuse(AnalysisStatus::no_answer,
                    "the allocated deck does not run: " + (allowed_run.ok ? allocated.message : allowed_run.message));
    return;
  }
  result.binding = closest_point(study, allowed_run.runs).point;
  // The graph and the single deck's outputs are those of the allocated deck closest to its
  // standard, the point the graph marks.
  const SitePoint closest = closest_point(study, allocated.runs);
  result.binding_with_mos = closest.point;
  const auto drawn = static_cast<std::size_t>(std::max(closest.site, 0));
  // Within the search's tolerance of the standard: the point binds the allocation.
  result.binding.binds = result.binding.margin() <= tolerance;
  result.binding_with_mos.binds = result.binding_with_mos.margin() <= tolerance;
  if (study.members.size() > 1) {
    result.deck_bindings = deck_bindings(study, allowed_run);
    for (BindingPoint& b : result.deck_bindings) b.binds = b.junction > 0 && b.margin() <= tolerance;
  }
  result.rows = rows_of(study, allowed, with_mos, loads);
  result.load_table = load_table(study, loads, result.groups, allowed.cards, with_mos.cards, nonpoint, request);
  if (result.probability) result.load_table.standard_error = result.probability->standard_error;
  for (std::size_t s = 0; s < study.sites.size(); ++s) {
    const AllocationSite& site = study.sites[s];
    result.decks.push_back({site.deck_name, site.reach_name, site.deck->path(), with_mos.cards[s].text(),
                            static_cast<bool>(with_mos.touched[s])});
  }
  const AllocationSite& site = study.sites[drawn];
  result.deck_text = with_mos.cards[drawn].text();
  result.path = site.deck->path();
  result.before = before.runs[drawn];
  result.allocated = allocated.runs[drawn];
  result.graph_standards = site.standards.empty() ? request.standards : site.standards;
  result.graph_measured = site.measured ? site.measured : request.measured;
}

bool cancelled(const AllocationRequest& request) { return request.progress.cancel != nullptr && request.progress.cancel->load(); }

}  // namespace

AllocationResult allocate(const Deck& deck, const AllocationRequest& request) {
  AllocationMember member;
  member.deck = &deck;
  if (request.measured) member.measured = {request.measured};
  return allocate(std::vector<AllocationMember>{member}, request);
}

AllocationResult allocate(const Study& study, const std::vector<std::vector<Standard>>& standards,
                          const std::vector<std::shared_ptr<const graphics::MeasuredData>>& measured,
                          const AllocationRequest& request) {
  std::vector<AllocationMember> members;
  for (const StudyMember& m : study.members()) {
    AllocationMember a;
    a.name = study.several_members() ? m.name : std::string();  // one network: its reaches alone name its units
    if (m.is_network) a.network = &m.network;
    else a.deck = &m.deck;
    members.push_back(std::move(a));
  }
  for (int u = 0; u < study.size(); ++u) {
    AllocationMember& a = members[static_cast<std::size_t>(study.unit(u).member)];
    const auto k = static_cast<std::size_t>(u);
    a.standards.push_back(k < standards.size() ? standards[k] : std::vector<Standard>{});
    a.measured.push_back(k < measured.size() ? measured[k] : nullptr);
  }
  return allocate(members, request);
}

std::string allocated_file_text(const std::string& original, const std::string& allocated) {
  DeckCards file = DeckCards::parse(original);
  const DeckCards ran = DeckCards::parse(allocated);
  std::map<int, int> by_line;  // line: card of the deck as it ran
  for (int p = 0; p < ran.size(); ++p) by_line[ran.card(p).line] = p;
  for (int p = 0; p < file.size(); ++p) {
    if (file.card(p).kind != CardKind::load) continue;
    const auto found = by_line.find(file.card(p).line);
    if (found == by_line.end() || ran.card(found->second).kind != CardKind::load) continue;
    const float value = ran.value(found->second, CardField::concentration).value;
    if (value != file.value(p, CardField::concentration).value) file.set_value(p, CardField::concentration, value);
  }
  return file.text();
}

AllocationResult allocate(const std::vector<AllocationMember>& members, const AllocationRequest& request) {
  AllocationDecks study;
  if (const std::string e = make_study(members, study); !e.empty()) return refuse(AnalysisStatus::bad_request, e);
  if (const std::string e = check_request(request, study); !e.empty()) return refuse(AnalysisStatus::bad_request, e);
  for (const AllocationSite& s : study.sites) {
    if (s.cards.problem().text.empty()) continue;
    const std::string name = site_name(s);
    return refuse(AnalysisStatus::deck_fails,
                  (name.empty() ? "" : name + ": ") + "line " + std::to_string(s.cards.problem().line) + ": " + s.cards.problem().text);
  }
  std::vector<AllocationLoad> loads;
  AllocationResult result;
  result.status = AnalysisStatus::ok;
  if (const std::string e = find_loads(study, request, result.groups, loads); !e.empty()) {
    return refuse(AnalysisStatus::bad_request, e);
  }

  RunCount runs;
  const auto counted = [&runs](AllocationResult r) {
    r.runs_made = static_cast<std::size_t>(runs.made.load());
    r.runs_failed = static_cast<std::size_t>(runs.failed.load());
    return r;
  };
  Runner runner;
  const SitesRun before = run_sites(study, nullptr, nullptr, runner);
  for (const RunResult& x : before.runs) {
    ++runs.made;
    runs.failed += static_cast<int>(!x.ok);
  }
  if (!before.ok) return counted(refuse(AnalysisStatus::deck_fails, "the deck does not run: " + before.message));
  place_standards(study, before, request);
  if (!any_standard(study)) return counted(refuse(AnalysisStatus::bad_request, "no junction lies in a reach with a DO standard"));
  result.binding_before = closest_point(study, before.runs).point;

  std::vector<LoadSearch> searches = request.probability
                                         ? std::vector<LoadSearch>{probabilistic_search(study, loads, request, runs, result)}
                                         : run_searches(study, loads, request, runs);
  if (cancelled(request)) return counted(refuse(AnalysisStatus::cancelled, "the allocation was cancelled"));
  double tolerance = 0.0;  // of the margin, for telling a binding point from one with room left
  for (LoadSearch& s : searches) {
    if (!s.message.empty()) return counted(refuse(s.search.status, s.message, s.search.limit));
    tolerance = std::max(tolerance, s.search.tolerance);
    result.factors.push_back(std::move(s.factor));
  }
  const bool combined = request.rule != AllocationRule::each || combine_factors(study, loads, request, runs, tolerance, result);
  // A cancel shows in the search as runs that fail: it is told before what they made of it.
  if (cancelled(request)) return counted(refuse(AnalysisStatus::cancelled, "the allocation was cancelled"));
  if (!combined) return counted(std::move(result));
  finish(study, loads, before, request, tolerance, runs, result);
  if (result.probability) result.binding.binds = result.binding_with_mos.binds = false;  // the deck's rates hold no equality
  return counted(std::move(result));
}

}  // namespace halveron::engine
