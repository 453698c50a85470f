/*
 * Fits changes of model codes, in per cent or degrees, so that the modelled profiles come closest
 * to the measured stations. calibrate checks the request, runs every unit unchanged, builds the
 * observations, leaves out those no code moves, hands a bounded least-squares problem to the local
 * or global fit, and reruns the model at the fitted values for the report. The Evaluator carries
 * the state between these steps: observations, remembered residuals and run counts. Its calls have
 * an order: observe, the Jacobian at the start, fit_only, then the fit.
 */
#include "engine/analysis/calibration.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

#include "model/sensitivity_codes.h"
#include "engine/files/csv_text.h"
#include "engine/network/network_run.h"

namespace halveron::engine {

namespace {

// Both the local and the global fit get this limit, and calibrate sizes the progress total from
// it.
constexpr int kMaxIterations = 100;
// Applies when the request leaves the number of points at 0: three parameters make 200 * 4 = 800
// points.
constexpr int kGlobalPointsPerParameter = 200;  // the global search's budget, per parameter and one more
// Central-difference steps: half a percentage point, or 0.05 degree for TEMP.
constexpr double kPerCentStep = 0.5;
constexpr double kDegreeStep = 0.05;
// The widest ranges: a factor of 101, a shift of 50 degrees.
constexpr double kMostPerCent = 10000.0;
constexpr double kMostDegrees = 50.0;

// Deck, reach and scope names are compared in this form, so their case does not matter. The cast
// to unsigned char is needed because toupper is undefined for the negative values a plain char can
// hold.
std::string folded(const std::string& name) {
  std::string f = name;
  for (char& c : f) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return f;
}

// How particular a scope is where it applies: 0 every unit, 1 the member, 2 the reach; -1 not there.
int reach_of_scope(const std::string& scope, const std::string& deck, const std::string& reach) {
  if (scope.empty()) return 0;
  // The reach is tried before the member because it is the narrower match. A scope that fits both
  // would count as the reach, but check_scopes refuses such a name beforehand.
  if (!reach.empty() && folded(scope) == folded(reach)) return 2;
  if (!deck.empty() && folded(scope) == folded(deck)) return 1;
  return -1;
}

bool in_degrees(const std::string& code) {
  const model::SensitivityCode* c = model::find_sensitivity_code(code);
  return c != nullptr && c->unit == model::SensitivityUnit::degrees;
}

// Where each member's units start in the list of units; a member's units follow it.
std::vector<std::size_t> first_units(const std::vector<CalibrationMember>& members) {
  // A deck is one unit and a network one per reach, so a deck, a network of three reaches and
  // another deck give 0, 1, 4, 5. The extra last entry is the total, which also lets the size of
  // member m be read as first[m + 1] - first[m].
  std::vector<std::size_t> first;
  std::size_t at = 0;
  for (const CalibrationMember& m : members) {
    first.push_back(at);
    at += m.deck != nullptr ? 1 : static_cast<std::size_t>(m.network->size());
  }
  first.push_back(at);
  return first;
}

// One run of a member at the values `x` of `parameters`: a deck's run, or every reach of a
// network solved from the headwaters; the results by unit.
std::vector<RunResult> run_member(const CalibrationMember& m, const std::vector<FitParameter>& parameters,
                                  const std::vector<double>& x, Runner& runner) {
  if (m.deck != nullptr) {
    RunOptions o;
    o.changes = changes_in(parameters, x, m.name, "");
    return {runner.run(*m.deck, o)};
  }
  return run_network_once(
      *m.network,
      [&](int r) {
        RunOptions o;
        o.changes = changes_in(parameters, x, m.name, m.network->reach(r).name);
        return o;
      },
      1);
}

// The model runs of the fit: every batch of points runs in parallel, each point one run of
// every member with the codes set to its values; the residuals are the weighted, scaled
// misfits of the observations kept, unit after unit. The runs of the first Jacobian, made to
// find the records no code changes, are remembered, so that the fit starting there does not
// make them again.
class Evaluator {
 public:
  // Members and request are held by reference and must outlive the evaluator. The budget only
  // serves as the total shown in progress reports and stops nothing.
  Evaluator(const std::vector<CalibrationMember>& members, const CalibrationRequest& request, std::size_t budget)
      : members_(members), first_(first_units(members)), request_(request), budget_(budget) {}

  // The observations the residuals are of, all of them kept.
  void observe(std::vector<Observation> obs) {
    // Has to come before the first evaluation, since the residuals follow this list in order and
    // length.
    obs_ = std::move(obs);
    kept_.clear();
    for (std::size_t i = 0; i < obs_.size(); ++i) kept_.push_back(i);
  }

  std::size_t units() const { return first_.back(); }

  // The residuals of the kept observations from the runs of every unit (by unit); empty when
  // a run failed.
  std::vector<double> residuals_of(const std::vector<RunResult>& runs) const {
    // One failed unit voids the whole point, even when other units ran well. The empty vector is
    // the mark of failure that the callers look for.
    for (const RunResult& r : runs) {
      if (!r.ok) return {};
    }
    std::vector<double> res(kept_.size());
    for (std::size_t i = 0; i < kept_.size(); ++i) res[i] = residual(obs_[kept_[i]], runs);
    return res;
  }

  // Answers come back at the index of their point. Points already remembered are served without a
  // run, the others are split into tasks and run in parallel, and their results are then put
  // together again unit after unit.
  std::vector<std::vector<double>> operator()(const std::vector<std::vector<double>>& points) {
    std::vector<std::vector<double>> out(points.size());
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const auto known = remembered_.find(points[i]);
      if (known == remembered_.end()) missing.push_back(i);
      else out[i] = kept_of(known->second);
    }
    // One task per point and member; a point's residuals once all its members ran.
    const std::size_t members = members_.size();
    std::vector<std::vector<RunResult>> runs(missing.size() * members);
    std::atomic<std::size_t> made{0}, failed{0};
    parallel_for(
        runs.size(), request_.jobs,
        [&](std::size_t t) {
          // Tasks go through all members of one point before the next point: with two members,
          // task 5 is member 1 of missing[2]. Each task writes only its own slot of runs, so the
          // counters are all that the tasks share, and these are atomic.
          const std::size_t m = t % members;
          runs[t] = run_member(members_[m], request_.parameters, points[missing[t / members]], thread_runner());
          for (const RunResult& r : runs[t]) failed += r.ok ? 0 : 1;
          made += runs[t].size();
        },
        request_.progress.cancel);
    failed_ += failed;
    // Counting after the parallel loop means that progress is reported once per batch, from the
    // calling thread, and that runs_ and failed_ need no lock.
    count(made);
    for (std::size_t k = 0; k < missing.size(); ++k) {
      std::vector<RunResult> all;
      for (std::size_t m = 0; m < members; ++m) {
        std::vector<RunResult>& own = runs[k * members + m];
        // The slots of a skipped task are filled to the member's number of units, because
        // residual() finds a run by its unit number and a shorter list would shift the units that
        // follow.
        if (own.empty()) own.resize(first_[m + 1] - first_[m]);  // not run: cancelled
        for (RunResult& r : own) all.push_back(std::move(r));
      }
      out[missing[k]] = residuals_of(all);
    }
    // Points are matched by their exact values, so only a point computed the same way again is
    // found. What is stored here covers every observation, because remember_ is on only as long as
    // nothing has been dropped from kept_.
    if (remember_) {
      for (std::size_t i : missing) remembered_.emplace(points[i], out[i]);
    }
    return out;
  }

  // The runs of every unit at x, one member after another.
  std::vector<RunResult> run_at(const std::vector<double>& x, const std::vector<FitParameter>& parameters) {
    // Runs the members one after another on a single runner, unlike the batches above. With no
    // parameters and no values it runs the decks as they stand. Failed runs stay in the list, so
    // that position u is still unit u.
    std::vector<RunResult> all;
    Runner runner;
    for (const CalibrationMember& m : members_) {
      for (RunResult& r : run_member(m, parameters, x, runner)) {
        if (!r.ok) ++failed_;
        all.push_back(std::move(r));
      }
    }
    count(all.size());
    return all;
  }

  void count(std::size_t runs) {
    runs_ += runs;
    // The total grows with the count once the budget is passed, so the number done is never above
    // the total.
    if (request_.progress.on_progress) request_.progress.on_progress(runs_, std::max(budget_, runs_));
  }
  std::size_t runs() const { return runs_; }
  std::size_t failed_runs() const { return failed_; }

  // The runs from now on are those of the fit: only the observations `keep` says are kept.
  void fit_only(const std::vector<bool>& keep) {
    // Needs one entry in keep per observation given to observe. Remembering stops here because
    // later residual vectors hold the kept observations only, and kept_of indexes the stored ones
    // by the full list. The vectors stored earlier stay in use.
    remember_ = false;
    kept_.clear();
    for (std::size_t i = 0; i < obs_.size(); ++i) {
      if (keep[i]) kept_.push_back(i);
    }
  }

 private:
  static double residual(const Observation& o, const std::vector<RunResult>& runs) {
    const RunResult& r = runs[static_cast<std::size_t>(o.unit)];
    return o.weight * (modelled_at(r.profiles, o) - o.measured) / o.spread;
  }

  // A remembered residual vector of every observation, cut to those kept.
  std::vector<double> kept_of(const std::vector<double>& all) const {
    if (all.empty()) return {};
    std::vector<double> r;
    for (std::size_t i : kept_) r.push_back(all[i]);
    return r;
  }

  const std::vector<CalibrationMember>& members_;
  const std::vector<std::size_t> first_;
  const CalibrationRequest& request_;
  std::vector<Observation> obs_;
  std::vector<std::size_t> kept_;  // into obs_
  std::size_t budget_;
  std::size_t runs_ = 0;
  std::size_t failed_ = 0;
  bool remember_ = true;
  std::map<std::vector<double>, std::vector<double>> remembered_;
};

// The goodness of fit per record of the observations of `unit` (-1: of every unit).
std::vector<QuantityFit> quantity_fits(const std::vector<Observation>& obs, const std::vector<CalibrationUnit>& units,
                                       int unit) {
  std::vector<QuantityFit> fits;
  // Records are listed in the order they first appear among the observations, and the fits come
  // out in that order.
  std::vector<int> records;
  for (const Observation& o : obs) {
    if (unit >= 0 && o.unit != unit) continue;
    if (std::find(records.begin(), records.end(), o.record) == records.end()) records.push_back(o.record);
  }
  for (int r : records) {
    std::vector<double> measured, b, a;
    for (const Observation& o : obs) {
      if (o.record != r || (unit >= 0 && o.unit != unit)) continue;
      const CalibrationUnit& u = units[static_cast<std::size_t>(o.unit)];
      measured.push_back(o.measured);
      b.push_back(modelled_at(u.before.profiles, o));
      // Where the fitted run failed, the value from before is used, so both lists stay as long as
      // the measured one and that unit shows no change instead of a false worsening.
      a.push_back(u.after.ok ? modelled_at(u.after.profiles, o) : b.back());
    }
    fits.push_back({r, fit_metrics(b, measured), fit_metrics(a, measured)});
  }
  return fits;
}

double half_sum_of_squares(const std::vector<double>& r) {
  double s = 0.0;
  for (double v : r) s += v * v;
  return 0.5 * s;
}

// Lower, upper, start and step run parallel to the request's parameters, one entry each. The
// problem calls back into the evaluator by reference and must not outlive it.
BoxProblem box_problem(const CalibrationRequest& request, std::size_t residuals, Evaluator& evaluator) {
  BoxProblem p;
  for (const FitParameter& f : request.parameters) {
    p.lower.push_back(f.lower);
    p.upper.push_back(f.upper);
    // Zero change, the deck as it stands, is the start wherever the range holds it. A range of 10
    // to 50 starts at 10 instead, and one of -40 to -5 at -5.
    p.start.push_back(std::clamp(0.0, f.lower, f.upper));
    p.step.push_back(in_degrees(f.code) ? kDegreeStep : kPerCentStep);
  }
  p.residuals = residuals;
  p.evaluate = [&evaluator](const std::vector<std::vector<double>>& points) { return evaluator(points); };
  p.cancel = request.progress.cancel;
  return p;
}

// The linear interval fitted -/+ t * stderr knows nothing of the code's bound (the table of
// codes has it), below which its quantity turns impossible: it is cut there, and a note says
// so and where it would reach.
void clip_interval(const std::string& code, const std::string& name, ParameterStatistics& s,
                   std::vector<std::string>& notes) {
  // The pointer is used without a test, which relies on check_request having refused unknown
  // codes.
  const model::SensitivityCode* c = model::find_sensitivity_code(code);
  const double lowest = model::lowest_change(*c);
  // With a lowest change of -100, an interval from -112 is cut to -100 and noted, while one from
  // -95 is left alone. Not-a-number and minus infinity also return here.
  if (!std::isfinite(s.lower95) || !(s.lower95 < lowest)) return;  // no interval at all: nothing to cut
  const bool positive = c->sign == model::QuantitySign::positive;
  notes.push_back(name + ": the 95 % interval is cut at " + significant_text(lowest) + " %, " +
                  (positive ? "where " : "below which ") + std::string(c->acts_on) +
                  (positive ? " would vanish" : " would turn negative") + " (the linear interval reaches " +
                  significant_text(s.lower95, 4) + ")");
  s.lower95 = lowest;
}

// The fitted values with their statistics from the Jacobian at the optimum, the correlations
// and the warnings into `result`; returns the fitted values, in which a code without effect
// keeps the deck's value wherever the search left it (the data say nothing of it).
std::vector<double> describe_fit(const CalibrationRequest& request, const BoxProblem& problem, const FitOutcome& fit,
                                 CalibrationResult& result) {
  const std::size_t n = request.parameters.size();
  // Only this copy is altered below. The Jacobian and the residuals still belong to fit.x, which
  // makes no difference for a code that has no effect on them.
  std::vector<double> x = fit.x;
  std::vector<ParameterStatistics> statistics(n);
  // Not-a-number is what remains when the fit was cancelled or the Jacobian could not be made, and
  // the tables then show these statistics as missing.
  for (ParameterStatistics& p : statistics) p.standard_error = p.lower95 = p.upper95 = std::numeric_limits<double>::quiet_NaN();
  const bool cancelled = request.progress.cancel != nullptr && request.progress.cancel->load();
  Eigen::MatrixXd jacobian;
  // A cancelled fit skips the extra model runs of the Jacobian and gets no warning for it, since
  // the status already tells the caller.
  if (!cancelled && jacobian_at(problem, fit.x, jacobian)) {
    const std::vector<bool> none = without_effect(jacobian);
    for (std::size_t j = 0; j < n; ++j) {
      if (none[j]) x[j] = problem.start[j];
    }
    std::vector<std::string> names;
    for (const FitParameter& f : request.parameters) names.push_back(f.name());
    const FitStatistics st = fit_statistics(jacobian, fit.residuals, x, problem.lower, problem.upper, names);
    result.correlation = st.correlation;
    result.warnings = st.warnings;
    result.degrees_of_freedom = st.degrees_of_freedom;
    statistics = st.parameters;
  } else if (!cancelled) {
    result.warnings.push_back("the model runs around the fitted values failed: no standard errors");
  }
  for (std::size_t j = 0; j < n; ++j) {
    const FitParameter& f = request.parameters[j];
    clip_interval(f.code, f.name(), statistics[j], result.parameter_notes);
    result.parameters.push_back({f.code, f.scope, f.lower, f.upper, problem.start[j], x[j], statistics[j]});
  }
  return x;
}

// Records no fitted code changes at the start say nothing of the codes: they are left out of
// the fit with a note. False, with the reason in the result's message, when that leaves none.
bool fit_influenced_records(BoxProblem& problem, Evaluator& evaluator, CalibrationResult& result) {
  Eigen::MatrixXd jacobian;
  // This runs while the evaluator still remembers, so a local fit that begins at the same point
  // finds these runs done.
  if (!jacobian_at(problem, problem.start, jacobian)) {
    // fit_only is called on this path too, with everything kept, because it also ends the
    // remembering before the fit begins.
    evaluator.fit_only(std::vector<bool>(result.observations.size(), true));
    return true;  // a run around the start failed: the fit will say so
  }
  std::vector<std::string> labels;
  // Labels serve to tell several units apart, so a single unit gets none.
  if (result.units.size() > 1) {
    for (std::size_t u = 0; u < result.units.size(); ++u) labels.push_back(result.unit_label(static_cast<int>(u)));
  }
  const std::vector<bool> keep = influenced_observations(jacobian, result.observations, result.notes, labels);
  evaluator.fit_only(keep);
  std::vector<Observation> kept;
  for (std::size_t i = 0; i < keep.size(); ++i) {
    if (keep[i]) kept.push_back(result.observations[i]);
  }
  result.observations = std::move(kept);
  // The count must follow the evaluator, which from now on returns one residual per kept
  // observation. The two would disagree in length if only one of them were cut.
  problem.residuals = result.observations.size();
  if (result.observations.empty()) {
    result.message = "none of the fitted codes changes the modelled values at the stations: there is nothing to fit";
    return false;
  }
  return true;
}

// Holds nothing but status and message, so the callers add the run counts where runs were made.
CalibrationResult failure(AnalysisStatus status, std::string message) {
  CalibrationResult r;
  r.status = status;
  r.message = std::move(message);
  return r;
}

}  // namespace

bool default_range(const std::string& code, FitParameter& parameter) {
  const model::SensitivityCode* c = model::find_sensitivity_code(code);
  // An unknown code leaves the parameter untouched. A known one replaces code and range but not
  // the scope. The default of -90 to 500 per cent lets a quantity go from a tenth to six times its
  // value.
  if (c == nullptr) return false;
  parameter.code = std::string(c->code);
  const bool degrees = c->unit == model::SensitivityUnit::degrees;
  parameter.lower = degrees ? -10.0 : -90.0;
  parameter.upper = degrees ? 10.0 : 500.0;
  return true;
}

bool check_request(const CalibrationRequest& request, std::string& error) {
  if (request.parameters.empty()) {
    error = "no parameter code to fit";
    return false;
  }
  std::set<std::string> codes;
  for (const FitParameter& f : request.parameters) {
    if (model::find_sensitivity_code(f.code) == nullptr) {
      error = "unknown parameter code '" + f.code + "'";
      return false;
    }
    // The same code may be fitted again under another scope, so the key joins both: a code for the
    // whole study and for one reach are two parameters, while scopes that differ only in case are
    // the same one.
    if (!codes.insert(f.code + "@" + folded(f.scope)).second) {
      error = f.name() + " is named twice";
      return false;
    }
    // Equal ends are refused as well, since a range of 5 to 5 leaves nothing to search. The finite
    // test comes first and catches not-a-number.
    if (!std::isfinite(f.lower) || !std::isfinite(f.upper) || !(f.lower < f.upper)) {
      error = "the range of " + f.name() + " is empty: " + significant_text(f.lower) + " is not below " +
              significant_text(f.upper);
      return false;
    }
    const model::SensitivityCode* c = model::find_sensitivity_code(f.code);
    // Asking about the lower end is enough, because the upper end lies above it.
    if (!model::change_allowed(*c, f.lower)) {
      const bool positive = c->sign == model::QuantitySign::positive;
      error = "the range of " + f.name() + " reaches " + significant_text(f.lower) + " per cent, where its values would " +
              (positive ? "vanish or change sign (the lowest is above -100)" : "change sign (the lowest is -100)");
      return false;
    }
    const double most = in_degrees(f.code) ? kMostDegrees : kMostPerCent;
    // Both directions are limited, which matters for degrees: a lower end of -60 passes the test
    // for sign but is stopped here.
    if (f.upper > most || f.lower < -most) {
      error = "the range of " + f.name() + " goes beyond " + significant_text(most) +
              (in_degrees(f.code) ? " degrees" : " per cent");
      return false;
    }
  }
  std::set<int> records(request.records.begin(), request.records.end());
  if (records.size() != request.records.size()) {
    error = "a record is named twice among the quantities";
    return false;
  }
  // A record may have a general weight and others for single decks or reaches, so only the same
  // record with the same scope counts as a repeat.
  std::set<std::pair<int, std::string>> weighted;
  for (const QuantityWeight& w : request.weights) {
    const std::string where = w.scope.empty() ? "" : " in " + w.scope;
    if (!weighted.insert({w.record, folded(w.scope)}).second) {
      error = "record " + std::to_string(w.record) + where + " is given two weights";
      return false;
    }
    if (!std::isfinite(w.weight) || !(w.weight > 0.0)) {
      error = "the weight of record " + std::to_string(w.record) + where + " is not a positive number";
      return false;
    }
  }
  // Zero is allowed and means that calibrate chooses the number itself.
  if (request.global_points < 0) {
    error = "the number of global search points is negative";
    return false;
  }
  if (request.jobs < 0) {
    error = "the number of jobs is negative";
    return false;
  }
  return true;
}

std::string CalibrationUnit::label(bool several_members) const {
  // In a study of several members, reach Upper of deck North is labelled North/Upper; with one
  // member it is plain Upper.
  if (reach.empty()) return deck;
  return several_members && !deck.empty() ? deck + "/" + reach : reach;
}

bool CalibrationResult::has_reaches() const {
  return std::any_of(units.begin(), units.end(), [](const CalibrationUnit& u) { return !u.reach.empty(); });
}

std::vector<ParameterChange> changes_in(const std::vector<FitParameter>& parameters, const std::vector<double>& x,
                                        const std::string& deck, const std::string& reach) {
  std::vector<ParameterChange> changes;
  // Runs parallel to changes and holds how particular the scope behind each value is. A code
  // fitted at 10 everywhere and at 25 for reach Upper gives Upper 25 and the other reaches 10,
  // whichever of the two comes first in the request.
  std::vector<int> level;
  for (std::size_t j = 0; j < parameters.size(); ++j) {
    const int here = reach_of_scope(parameters[j].scope, deck, reach);
    if (here < 0) continue;
    // The model takes single precision, so the value that is run can differ slightly from the one
    // the fit holds.
    const float value = static_cast<float>(x[j]);
    auto same = std::find_if(changes.begin(), changes.end(), [&](const ParameterChange& c) { return c.code == parameters[j].code; });
    if (same == changes.end()) {
      changes.push_back({parameters[j].code, value});
      level.push_back(here);
    } else if (here > level[static_cast<std::size_t>(same - changes.begin())]) {
      same->value = value;
      level[static_cast<std::size_t>(same - changes.begin())] = here;
    }
  }
  return changes;
}

std::vector<FittedParameter> fitted_in(const CalibrationResult& result, const CalibrationUnit& unit) {
  std::vector<FitParameter> parameters;
  std::vector<double> x;
  for (const FittedParameter& p : result.parameters) {
    parameters.push_back({p.code, p.lower, p.upper, p.scope});
    x.push_back(p.fitted);
  }
  std::vector<FittedParameter> out;
  // changes_in decides which codes reach this unit, and the loop below repeats its choice by scope
  // to find the value in double precision. Both must rank scopes the same way. Only code and
  // fitted are filled in.
  for (const ParameterChange& c : changes_in(parameters, x, unit.deck, unit.reach)) {
    // The value as fitted (not as the run's single precision took it).
    double fitted = c.value;
    int level = -1;
    for (const FittedParameter& p : result.parameters) {
      const int here = reach_of_scope(p.scope, unit.deck, unit.reach);
      if (p.code == c.code && here > level) {
        level = here;
        fitted = p.fitted;
      }
    }
    FittedParameter f;
    f.code = c.code;
    f.fitted = fitted;
    out.push_back(f);
  }
  return out;
}

bool check_scopes(const std::vector<CalibrationMember>& members, const CalibrationRequest& request, std::string& error) {
  // Parameters and weights go through one check, and where holds the words that name the source of
  // each scope in a message.
  std::vector<std::string> scopes;
  std::vector<std::string> where;
  for (const FitParameter& f : request.parameters) {
    scopes.push_back(f.scope);
    where.push_back(f.name());
  }
  for (const QuantityWeight& w : request.weights) {
    scopes.push_back(w.scope);
    where.push_back("the weight " + w.scope + ":" + std::to_string(w.record));
  }
  for (std::size_t k = 0; k < scopes.size(); ++k) {
    if (scopes[k].empty()) continue;
    const std::string name = folded(scopes[k]);
    bool member = false, reach = false;
    for (const CalibrationMember& m : members) {
      member = member || (!m.name.empty() && folded(m.name) == name);
      if (m.network != nullptr) {
        for (const NetworkReach& r : m.network->reaches()) reach = reach || folded(r.name) == name;
      }
    }
    // A name shared by a deck and a reach is refused because reach_of_scope could not tell which
    // one is meant. The same reach name in two networks is accepted, and the scope then applies to
    // both reaches.
    if (member && reach) {
      error = scopes[k] + " names both a deck and a reach of the study (in " + where[k] + ")";
      return false;
    }
    if (!member && !reach) {
      error = "the study has no deck or reach named " + scopes[k] + " (in " + where[k] + ")";
      return false;
    }
  }
  return true;
}

namespace {

// The units of the members, each with its run at the deck's values; false, with the reason
// in `result`, when a member does not run.
bool run_units(const std::vector<CalibrationMember>& members, Evaluator& evaluator, CalibrationResult& result) {
  // Comes back in the order member after member, reach after reach, and the loop below must walk
  // the members the same way for u to name the right run.
  const std::vector<RunResult> before = evaluator.run_at({}, {});
  std::size_t u = 0;
  for (std::size_t m = 0; m < members.size(); ++m) {
    const CalibrationMember& member = members[m];
    const int count = member.deck != nullptr ? 1 : member.network->size();
    for (int k = 0; k < count; ++k, ++u) {
      CalibrationUnit unit;
      unit.deck = member.name;
      unit.member = static_cast<int>(m);
      if (member.network != nullptr) unit.reach = member.network->reach(k).name;
      unit.before = before[u];
      result.units.push_back(std::move(unit));
    }
  }
  // The failures are looked for only after all units are listed, since the message depends on how
  // many there are. The first failing unit is the one reported.
  for (std::size_t k = 0; k < result.units.size(); ++k) {
    if (result.units[k].before.ok) continue;
    const std::string which = result.units.size() == 1 ? "the deck" : "the deck of " + result.unit_label(static_cast<int>(k));
    result.status = AnalysisStatus::deck_fails;
    result.message = which + " does not run without errors: " + first_message(result.units[k].before);
    return false;
  }
  return true;
}

// The most particular weight of every record in a unit.
std::vector<QuantityWeight> weights_in(const CalibrationRequest& request, const CalibrationUnit& unit) {
  std::vector<QuantityWeight> out;
  // Works as in changes_in: the narrowest scope wins. The weights handed back carry no scope,
  // because it has been resolved for this unit.
  std::vector<int> level;
  for (const QuantityWeight& w : request.weights) {
    const int here = reach_of_scope(w.scope, unit.deck, unit.reach);
    if (here < 0) continue;
    auto same = std::find_if(out.begin(), out.end(), [&](const QuantityWeight& q) { return q.record == w.record; });
    if (same == out.end()) {
      out.push_back({w.record, w.weight, {}});
      level.push_back(here);
    } else if (here > level[static_cast<std::size_t>(same - out.begin())]) {
      same->weight = w.weight;
      level[static_cast<std::size_t>(same - out.begin())] = here;
    }
  }
  return out;
}

// The observations of every unit of several, each unit's note prefixed with its label.
bool study_observations(const std::vector<CalibrationMember>& members, const CalibrationRequest& request,
                        CalibrationResult& result, std::string& error) {
  // Requested records and weights can only be judged once every unit has been seen, so the loop
  // collects here what was found and the checks follow it.
  std::vector<int> fitted;  // every record some unit fits
  std::size_t u = 0;
  for (const CalibrationMember& member : members) {
    for (std::size_t k = 0; k < member.data.size(); ++k, ++u) {
      CalibrationUnit& unit = result.units[u];
      const std::string label = result.unit_label(static_cast<int>(u));
      if (member.data[k] == nullptr) {
        // A network may have reaches nobody measured, but a deck without data is an error. The
        // continue still moves u on, which keeps it in step with result.units.
        if (member.deck == nullptr) continue;  // a reach without a survey
        error = "no measured data for the deck " + label;
        return false;
      }
      std::vector<int> records;
      if (!fitted_records(*member.data[k], unit.before, request.records, records, error)) return false;
      if (records.empty()) result.notes.push_back(label + ": its measured data has no station of a quantity fitted");
      std::vector<Observation> obs;
      std::vector<std::string> notes;
      unit_observations(*member.data[k], unit.before, records, weights_in(request, unit), obs, notes);
      for (Observation& o : obs) {
        // This number leads from an observation back to the run of its unit, in the residuals as
        // well as in the tables.
        o.unit = static_cast<int>(u);
        if (std::find(fitted.begin(), fitted.end(), o.record) == fitted.end()) fitted.push_back(o.record);
      }
      for (const std::string& n : notes) result.notes.push_back(label + ": " + n);
      result.observations.insert(result.observations.end(), obs.begin(), obs.end());
    }
  }
  // A requested record has to turn up in at least one unit, not in each of them.
  for (int r : request.records) {
    if (std::find(fitted.begin(), fitted.end(), r) == fitted.end()) {
      error = "no station of any measured data on the river has " + record_label(r);
      return false;
    }
  }
  for (const QuantityWeight& w : request.weights) {
    if (std::find(fitted.begin(), fitted.end(), w.record) == fitted.end()) {
      error = "a weight is given for " + record_label(w.record) + ", which is not fitted";
      return false;
    }
  }
  if (result.observations.empty()) {
    error = "no station of the measured data lies on the river with a quantity the decks model";
    return false;
  }
  return true;
}

// The observations of a deck alone, as the single-deck calibration has always found them.
bool deck_observations(const CalibrationMember& member, const CalibrationRequest& request, CalibrationResult& result,
                       std::string& error) {
  if (member.data.empty() || member.data.front() == nullptr) {
    error = "no measured data for the deck";
    return false;
  }
  return build_observations(*member.data.front(), result.units.front().before, request.records, request.weights,
                            result.observations, result.notes, error);
}

std::size_t count_units(const std::vector<CalibrationMember>& members) { return first_units(members).back(); }

bool members_valid(const std::vector<CalibrationMember>& members, std::string& error) {
  if (members.empty()) {
    error = "nothing to calibrate: no deck or network";
    return false;
  }
  for (const CalibrationMember& m : members) {
    // No deck and no network, or a network without reaches, counts as 0 units and is refused. The
    // entries in data may be null, but there must be one per unit, because later loops use one
    // index for both.
    const std::size_t units = m.deck != nullptr ? 1 : m.network != nullptr ? static_cast<std::size_t>(m.network->size()) : 0;
    if (units == 0 || m.data.size() != units) {
      error = "the member " + m.name + " has no deck or network, or not one measured-data entry per deck or reach";
      return false;
    }
    if (members.size() > 1 && m.name.empty()) {
      error = "every deck of several needs a name";
      return false;
    }
  }
  return true;
}

// The goodness of fit of all units and of each, and a warning for each record of a unit that
// fits worse after the fit.
void describe_quantities(CalibrationResult& result) {
  // Uses the observations left after fit_influenced_records, so records that no code moves do not
  // enter these figures.
  result.quantities = quantity_fits(result.observations, result.units, -1);
  const bool one = result.units.size() == 1;
  for (std::size_t u = 0; u < result.units.size(); ++u) {
    CalibrationUnit& unit = result.units[u];
    unit.quantities = one ? result.quantities : quantity_fits(result.observations, result.units, static_cast<int>(u));
    for (const QuantityFit& q : unit.quantities) {
      // Written as a negated comparison so that a value that is not a number gives no warning.
      if (!(q.after.rmse > q.before.rmse)) continue;
      result.warnings.push_back((one ? "" : result.unit_label(static_cast<int>(u)) + ": ") + record_label(q.record) +
                                " fits worse after the calibration: RMSE " + significant_text(q.after.rmse, 4) +
                                " against " + significant_text(q.before.rmse, 4) + " before (the other records outweigh it)");
    }
  }
}

}  // namespace

CalibrationResult calibrate(const std::vector<CalibrationMember>& members, const CalibrationRequest& request) {
  std::string error;
  // The order matters: check_scopes looks up names in members that members_valid has already
  // accepted. No model run is made before all three have passed.
  if (!check_request(request, error) || !members_valid(members, error) || !check_scopes(members, request, error)) {
    return failure(AnalysisStatus::bad_request, error);
  }

  const std::size_t n = request.parameters.size();
  const std::size_t units = count_units(members);
  const std::size_t per_jacobian = 2 * n + 1;
  const int global_points =
      request.global_points > 0 ? request.global_points : kGlobalPointsPerParameter * static_cast<int>(n + 1);
  // An upper estimate for the progress display. Two parameters make 5 points per Jacobian, so 3 +
  // 102 * 5 = 513, a global search adds 600, the first Jacobian 4, and the sum of 1117 is
  // multiplied by the number of units.
  std::size_t budget = 3 + (kMaxIterations + 2) * per_jacobian;
  if (request.method == FitMethod::global) budget += static_cast<std::size_t>(global_points);
  budget += 2 * n;  // the Jacobian that finds the records no code changes
  budget *= units;

  CalibrationResult result;
  result.members = static_cast<int>(members.size());
  Evaluator evaluator(members, request, budget);
  if (!run_units(members, evaluator, result)) {
    // A fresh result is returned so that the units gathered so far do not go out with a failure.
    CalibrationResult failed = failure(result.status, result.message);
    failed.runs_made = evaluator.runs();
    failed.runs_failed = evaluator.failed_runs();
    return failed;
  }
  // Only a single deck takes the short way. A single network goes through the study's way, because
  // its reaches are units of their own.
  const bool alone = members.size() == 1 && members.front().deck != nullptr;
  if (!(alone ? deck_observations(members.front(), request, result, error)
              : study_observations(members, request, result, error))) {
    CalibrationResult failed = failure(AnalysisStatus::no_answer, error);
    failed.runs_made = evaluator.runs();
    return failed;
  }

  evaluator.observe(result.observations);
  Evaluator& fitter = evaluator;
  BoxProblem problem = box_problem(request, result.observations.size(), fitter);
  if (!fit_influenced_records(problem, fitter, result)) {
    CalibrationResult failed = failure(AnalysisStatus::no_answer, result.message);
    failed.runs_made = fitter.runs();
    failed.runs_failed = fitter.failed_runs();
    return failed;
  }
  // The runs of the unchanged decks are used again instead of being repeated. The cost counts the
  // kept observations only, like cost_after, so the two can be compared.
  std::vector<RunResult> before;
  for (const CalibrationUnit& u : result.units) before.push_back(u.before);
  result.cost_before = half_sum_of_squares(fitter.residuals_of(before));

  const FitOutcome fit =
      request.method == FitMethod::global
          ? fit_global(problem, request.seed, global_points, kMaxIterations)
          : fit_local(problem, kMaxIterations);
  result.stop = fit.reason;
  result.stopped = fit.detail;

  const std::vector<double> x = describe_fit(request, problem, fit, result);
  // The fit's last run need not be the one at its best values, and describe_fit may have put a
  // code back to its start, so the reported values get a run of their own. This happens after a
  // cancelled or failed fit too.
  std::vector<RunResult> after = fitter.run_at(x, request.parameters);
  bool after_ok = true;
  for (std::size_t u = 0; u < after.size(); ++u) {
    after_ok = after_ok && after[u].ok;
    result.units[u].after = std::move(after[u]);
  }
  // The cost of the run at the values reported, whatever the fit had got to when it stopped.
  std::vector<RunResult> fitted;
  for (const CalibrationUnit& u : result.units) fitted.push_back(u.after);
  // The fit's own cost stands in when a unit failed, because the residuals would then be empty and
  // their sum would read 0, like a perfect fit.
  result.cost_after = after_ok ? half_sum_of_squares(fitter.residuals_of(fitted)) : fit.cost;
  describe_quantities(result);
  // The first unit's runs are also given directly in the result, which for a single deck are the
  // only ones.
  result.before = result.units.front().before;
  result.after = result.units.front().after;
  result.runs_made = fitter.runs();
  result.runs_failed = fitter.failed_runs();
  const bool cancelled = fit.reason == FitStop::cancelled;
  // Cancelling is tested first, so a stopped fit is reported as cancelled even when the run at its
  // values failed.
  result.status = cancelled ? AnalysisStatus::cancelled
                  : fit.reason == FitStop::failed || !after_ok ? AnalysisStatus::no_answer
                                                               : AnalysisStatus::ok;
  if (cancelled) result.message = fit.detail;
  if (fit.reason == FitStop::failed) result.message = fit.detail;
  if (fit.reason != FitStop::failed && !after_ok) {
    for (const CalibrationUnit& u : result.units) {
      if (u.after.ok) continue;
      result.message = "the run with the fitted values failed: " + first_message(u.after);
      break;
    }
  }
  return result;
}

std::vector<CalibrationMember> calibration_members(const Study& study,
                                                   const std::vector<const graphics::MeasuredData*>& data) {
  // The members point into the study instead of copying its decks and networks, so the study must
  // outlive them.
  std::vector<CalibrationMember> members;
  for (const StudyMember& m : study.members()) {
    CalibrationMember c;
    c.name = m.name;
    if (m.is_network) c.network = &m.network;
    else c.deck = &m.deck;
    members.push_back(c);
  }
  // The data must have one entry per unit of the study, in the study's order. Adding them in that
  // order gives each member its own entries, reach by reach.
  for (int u = 0; u < study.size(); ++u) {
    members[static_cast<std::size_t>(study.unit(u).member)].data.push_back(data[static_cast<std::size_t>(u)]);
  }
  return members;
}

CalibrationResult calibrate(const Deck& deck, const graphics::MeasuredData& data, const CalibrationRequest& request) {
  // The name stays empty, which members_valid accepts for a single member. The pointers to the
  // caller's deck and data are needed only during the call.
  return calibrate({CalibrationMember{"", &deck, nullptr, {&data}}}, request);
}

}  // namespace halveron::engine
