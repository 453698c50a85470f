#include "engine/analysis/calibration.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

#include "model/sensitivity_codes.h"
#include "engine/files/csv_text.h"

namespace halveron::engine {

namespace {

constexpr int kMaxIterations = 100;
constexpr int kGlobalPointsPerParameter = 200;  // the global search's budget, per parameter and one more
// Central-difference steps: half a percentage point, or 0.05 degree for TEMP.
constexpr double kPerCentStep = 0.5;
constexpr double kDegreeStep = 0.05;
// The widest ranges: a factor of 101, a shift of 50 degrees.
constexpr double kMostPerCent = 10000.0;
constexpr double kMostDegrees = 50.0;

bool in_degrees(const std::string& code) {
  const model::SensitivityCode* c = model::find_sensitivity_code(code);
  return c != nullptr && c->unit == model::SensitivityUnit::degrees;
}

// The model runs of the fit: every batch of points runs in parallel, each point one run
// with the codes set to its values; the residuals are the weighted, scaled misfits of the
// observations kept. The runs of the first Jacobian, made to find the records no code
// changes, are remembered, so that the fit starting there does not make them again.
class Evaluator {
 public:
  Evaluator(const Deck& deck, const CalibrationRequest& request, std::vector<Observation> obs, std::size_t budget)
      : deck_(deck), request_(request), obs_(std::move(obs)), budget_(budget) {
    for (std::size_t i = 0; i < obs_.size(); ++i) kept_.push_back(i);
  }

  RunOptions options_at(const std::vector<double>& x) const {
    RunOptions o;
    for (std::size_t j = 0; j < x.size(); ++j) {
      o.changes.push_back({request_.parameters[j].code, static_cast<float>(x[j])});
    }
    return o;
  }

  std::vector<double> residuals_of(const RunResult& r) const {
    if (!r.ok) return {};
    std::vector<double> res(kept_.size());
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      const Observation& o = obs_[kept_[i]];
      res[i] = o.weight * (modelled_at(r.profiles, o) - o.measured) / o.spread;
    }
    return res;
  }

  std::vector<std::vector<double>> operator()(const std::vector<std::vector<double>>& points) {
    std::vector<std::vector<double>> out(points.size());
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const auto known = remembered_.find(points[i]);
      if (known == remembered_.end()) missing.push_back(i);
      else out[i] = kept_of(known->second);
    }
    Progress inner;
    inner.cancel = request_.progress.cancel;
    std::atomic<std::size_t> failed{0};
    const std::size_t made = run_parallel(
        deck_, missing.size(), request_.jobs, [&](std::size_t k) { return options_at(points[missing[k]]); },
        [&](std::size_t k, RunResult& r) {
          out[missing[k]] = residuals_of(r);
          if (!r.ok) ++failed;
        },
        inner);
    failed_ += failed;
    count(made);
    if (remember_) {
      for (std::size_t i : missing) remembered_.emplace(points[i], out[i]);
    }
    return out;
  }

  RunResult run_at(const std::vector<double>& x) {
    count(1);
    RunResult r = run(deck_, options_at(x));
    if (!r.ok) ++failed_;
    return r;
  }

  void count(std::size_t runs) {
    runs_ += runs;
    if (request_.progress.on_progress) request_.progress.on_progress(runs_, std::max(budget_, runs_));
  }
  std::size_t runs() const { return runs_; }
  std::size_t failed_runs() const { return failed_; }

  // The runs from now on are those of the fit: only the observations `keep` says are kept.
  void fit_only(const std::vector<bool>& keep) {
    remember_ = false;
    kept_.clear();
    for (std::size_t i = 0; i < obs_.size(); ++i) {
      if (keep[i]) kept_.push_back(i);
    }
  }

 private:
  // A remembered residual vector of every observation, cut to those kept.
  std::vector<double> kept_of(const std::vector<double>& all) const {
    if (all.empty()) return {};
    std::vector<double> r;
    for (std::size_t i : kept_) r.push_back(all[i]);
    return r;
  }

  const Deck& deck_;
  const CalibrationRequest& request_;
  const std::vector<Observation> obs_;
  std::vector<std::size_t> kept_;  // into obs_
  std::size_t budget_;
  std::size_t runs_ = 0;
  std::size_t failed_ = 0;
  bool remember_ = true;
  std::map<std::vector<double>, std::vector<double>> remembered_;
};

std::vector<QuantityFit> quantity_fits(const std::vector<Observation>& obs, const RunResult& before,
                                       const RunResult& after) {
  std::vector<QuantityFit> fits;
  std::vector<int> records;
  for (const Observation& o : obs) {
    if (std::find(records.begin(), records.end(), o.record) == records.end()) records.push_back(o.record);
  }
  for (int r : records) {
    std::vector<double> measured, b, a;
    for (const Observation& o : obs) {
      if (o.record != r) continue;
      measured.push_back(o.measured);
      b.push_back(modelled_at(before.profiles, o));
      a.push_back(after.ok ? modelled_at(after.profiles, o) : b.back());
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

BoxProblem box_problem(const CalibrationRequest& request, std::size_t residuals, Evaluator& evaluator) {
  BoxProblem p;
  for (const FitParameter& f : request.parameters) {
    p.lower.push_back(f.lower);
    p.upper.push_back(f.upper);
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
void clip_interval(const std::string& code, ParameterStatistics& s, std::vector<std::string>& notes) {
  const model::SensitivityCode* c = model::find_sensitivity_code(code);
  const double lowest = model::lowest_change(*c);
  if (!std::isfinite(s.lower95) || !(s.lower95 < lowest)) return;  // no interval at all: nothing to cut
  const bool positive = c->sign == model::QuantitySign::positive;
  notes.push_back(code + ": the 95 % interval is cut at " + significant_text(lowest) + " %, " +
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
  std::vector<double> x = fit.x;
  std::vector<ParameterStatistics> statistics(n);
  for (ParameterStatistics& p : statistics) p.standard_error = p.lower95 = p.upper95 = std::numeric_limits<double>::quiet_NaN();
  const bool cancelled = request.progress.cancel != nullptr && request.progress.cancel->load();
  Eigen::MatrixXd jacobian;
  if (!cancelled && jacobian_at(problem, fit.x, jacobian)) {
    const std::vector<bool> none = without_effect(jacobian);
    for (std::size_t j = 0; j < n; ++j) {
      if (none[j]) x[j] = problem.start[j];
    }
    std::vector<std::string> names;
    for (const FitParameter& f : request.parameters) names.push_back(f.code);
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
    clip_interval(f.code, statistics[j], result.parameter_notes);
    result.parameters.push_back({f.code, f.lower, f.upper, problem.start[j], x[j], statistics[j]});
  }
  return x;
}

// Records no fitted code changes at the start say nothing of the codes: they are left out of
// the fit with a note. False, with the reason in the result's message, when that leaves none.
bool fit_influenced_records(BoxProblem& problem, Evaluator& evaluator, CalibrationResult& result) {
  Eigen::MatrixXd jacobian;
  if (!jacobian_at(problem, problem.start, jacobian)) {
    evaluator.fit_only(std::vector<bool>(result.observations.size(), true));
    return true;  // a run around the start failed: the fit will say so
  }
  const std::vector<bool> keep = influenced_observations(jacobian, result.observations, result.notes);
  evaluator.fit_only(keep);
  std::vector<Observation> kept;
  for (std::size_t i = 0; i < keep.size(); ++i) {
    if (keep[i]) kept.push_back(result.observations[i]);
  }
  result.observations = std::move(kept);
  problem.residuals = result.observations.size();
  if (result.observations.empty()) {
    result.message = "none of the fitted codes changes the modelled values at the stations: there is nothing to fit";
    return false;
  }
  return true;
}

CalibrationResult failure(AnalysisStatus status, std::string message) {
  CalibrationResult r;
  r.status = status;
  r.message = std::move(message);
  return r;
}

}  // namespace

bool default_range(const std::string& code, FitParameter& parameter) {
  const model::SensitivityCode* c = model::find_sensitivity_code(code);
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
    if (!codes.insert(f.code).second) {
      error = f.code + " is named twice";
      return false;
    }
    if (!std::isfinite(f.lower) || !std::isfinite(f.upper) || !(f.lower < f.upper)) {
      error = "the range of " + f.code + " is empty: " + significant_text(f.lower) + " is not below " +
              significant_text(f.upper);
      return false;
    }
    const model::SensitivityCode* c = model::find_sensitivity_code(f.code);
    if (!model::change_allowed(*c, f.lower)) {
      const bool positive = c->sign == model::QuantitySign::positive;
      error = "the range of " + f.code + " reaches " + significant_text(f.lower) + " per cent, where its values would " +
              (positive ? "vanish or change sign (the lowest is above -100)" : "change sign (the lowest is -100)");
      return false;
    }
    const double most = in_degrees(f.code) ? kMostDegrees : kMostPerCent;
    if (f.upper > most || f.lower < -most) {
      error = "the range of " + f.code + " goes beyond " + significant_text(most) +
              (in_degrees(f.code) ? " degrees" : " per cent");
      return false;
    }
  }
  std::set<int> records(request.records.begin(), request.records.end());
  if (records.size() != request.records.size()) {
    error = "a record is named twice among the quantities";
    return false;
  }
  std::set<int> weighted;
  for (const QuantityWeight& w : request.weights) {
    if (!weighted.insert(w.record).second) {
      error = "record " + std::to_string(w.record) + " is given two weights";
      return false;
    }
    if (!std::isfinite(w.weight) || !(w.weight > 0.0)) {
      error = "the weight of record " + std::to_string(w.record) + " is not a positive number";
      return false;
    }
  }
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

CalibrationResult calibrate(const Deck& deck, const graphics::MeasuredData& data, const CalibrationRequest& request) {
  std::string error;
  if (!check_request(request, error)) return failure(AnalysisStatus::bad_request, error);

  const std::size_t n = request.parameters.size();
  const std::size_t per_jacobian = 2 * n + 1;
  const int global_points =
      request.global_points > 0 ? request.global_points : kGlobalPointsPerParameter * static_cast<int>(n + 1);
  std::size_t budget = 3 + (kMaxIterations + 2) * per_jacobian;
  if (request.method == FitMethod::global) budget += static_cast<std::size_t>(global_points);

  CalibrationResult result;
  result.before = run(deck, {});
  if (!result.before.ok) {
    CalibrationResult failed = failure(AnalysisStatus::deck_fails, "the deck does not run without errors: " + first_message(result.before));
    failed.runs_made = failed.runs_failed = 1;
    return failed;
  }
  if (!build_observations(data, result.before, request.records, request.weights, result.observations, result.notes,
                          error)) {
    CalibrationResult failed = failure(AnalysisStatus::no_answer, error);
    failed.runs_made = 1;
    return failed;
  }

  budget += 2 * n;  // the Jacobian that finds the records no code changes
  Evaluator evaluator(deck, request, result.observations, budget);
  evaluator.count(1);  // the deck's own run
  BoxProblem problem = box_problem(request, result.observations.size(), evaluator);
  if (!fit_influenced_records(problem, evaluator, result)) {
    CalibrationResult failed = failure(AnalysisStatus::no_answer, result.message);
    failed.runs_made = evaluator.runs();
    failed.runs_failed = evaluator.failed_runs();
    return failed;
  }
  result.cost_before = half_sum_of_squares(evaluator.residuals_of(result.before));

  const FitOutcome fit =
      request.method == FitMethod::global
          ? fit_global(problem, request.seed, global_points, kMaxIterations)
          : fit_local(problem, kMaxIterations);
  result.stop = fit.reason;
  result.stopped = fit.detail;

  const std::vector<double> x = describe_fit(request, problem, fit, result);
  result.after = evaluator.run_at(x);
  // The cost of the run at the values reported, whatever the fit had got to when it stopped.
  result.cost_after = result.after.ok ? half_sum_of_squares(evaluator.residuals_of(result.after)) : fit.cost;
  result.quantities = quantity_fits(result.observations, result.before, result.after);
  for (const QuantityFit& q : result.quantities) {
    if (q.after.rmse > q.before.rmse) {
      result.warnings.push_back(record_label(q.record) + " fits worse after the calibration: RMSE " +
                                significant_text(q.after.rmse, 4) + " against " + significant_text(q.before.rmse, 4) +
                                " before (the other records outweigh it)");
    }
  }
  result.runs_made = evaluator.runs();
  result.runs_failed = evaluator.failed_runs();
  const bool cancelled = fit.reason == FitStop::cancelled;
  result.status = cancelled ? AnalysisStatus::cancelled
                  : fit.reason == FitStop::failed || !result.after.ok ? AnalysisStatus::no_answer
                                                                      : AnalysisStatus::ok;
  if (cancelled) result.message = fit.detail;
  if (fit.reason == FitStop::failed) result.message = fit.detail;
  if (fit.reason != FitStop::failed && !result.after.ok) {
    result.message = "the run with the fitted values failed: " + first_message(result.after);
  }
  return result;
}

}  // namespace halveron::engine
