// The fits of least_squares.h by Ceres (Levenberg-Marquardt) and NLopt (the global search).
// They are built into the fit plugin, so that only a calibration loads these libraries.

#include "fit/solver_backend.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include <ceres/ceres.h>
#include <glog/logging.h>
#include <nlopt.h>

namespace halveron::fit {

using engine::BoxProblem;
using engine::FitOutcome;
using engine::FitStop;

namespace {

double half_sum_of_squares(const std::vector<double>& r) {
  double s = 0.0;
  for (double v : r) s += v * v;
  return 0.5 * s;
}

// The residual function as Ceres sees it. Residuals alone cost one run; with the Jacobian,
// the centre (unless it is the point evaluated last) and the 2n difference points go out as
// one batch.
class BatchCost final : public ceres::CostFunction {
 public:
  explicit BatchCost(const BoxProblem& p) : p_(p) {
    set_num_residuals(static_cast<int>(p.residuals));
    mutable_parameter_block_sizes()->push_back(static_cast<int>(p.start.size()));
  }

  bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
    const std::size_t n = p_.start.size();
    const std::vector<double> x(parameters[0], parameters[0] + n);
    const bool want_jacobian = jacobians != nullptr && jacobians[0] != nullptr;
    const bool cached = x == last_x_ && !last_r_.empty();
    std::vector<std::vector<double>> points;
    if (!cached) points.push_back(x);
    if (want_jacobian) append_difference_points(p_, x, points);
    const std::vector<std::vector<double>> r = p_.evaluate(points);
    for (const auto& v : r) {
      if (v.size() != p_.residuals) return false;
    }
    if (!cached) {
      last_x_ = x;
      last_r_ = r[0];
      const double c = half_sum_of_squares(last_r_);
      if (best_x_.empty() || c < best_cost_) {
        best_x_ = x;
        best_r_ = last_r_;
        best_cost_ = c;
      }
    }
    std::copy(last_r_.begin(), last_r_.end(), residuals);
    if (want_jacobian) fill_jacobian(x, r, cached ? 0 : 1, jacobians[0]);
    return true;
  }

  // The point of least cost among those evaluated; empty before the first.
  const std::vector<double>& best() const { return best_x_; }

  // The residuals at x: those of the last evaluation when it was there, else a new run.
  std::vector<double> residuals_at(const std::vector<double>& x) const {
    if (x == last_x_ && !last_r_.empty()) return last_r_;
    if (x == best_x_) return best_r_;
    return p_.evaluate({x})[0];
  }

 private:
  void fill_jacobian(const std::vector<double>& x, const std::vector<std::vector<double>>& r, std::size_t first,
                     double* out) const {
    const std::size_t n = x.size();
    for (std::size_t j = 0; j < n; ++j) {
      const auto [lo, hi] = difference_points(p_, x, j);
      const auto& r_lo = r[first + 2 * j];
      const auto& r_hi = r[first + 2 * j + 1];
      for (std::size_t i = 0; i < p_.residuals; ++i) out[i * n + j] = (r_hi[i] - r_lo[i]) / (hi - lo);
    }
  }

  const BoxProblem& p_;
  mutable std::vector<double> last_x_;
  mutable std::vector<double> last_r_;
  mutable std::vector<double> best_x_;
  mutable std::vector<double> best_r_;
  mutable double best_cost_ = 0.0;
};

// Stops the solver, keeping its best point, once the caller cancels.
class CancelCallback final : public ceres::IterationCallback {
 public:
  explicit CancelCallback(const std::atomic<bool>* cancel) : cancel_(cancel) {}
  ceres::CallbackReturnType operator()(const ceres::IterationSummary&) override {
    if (cancel_ != nullptr && cancel_->load()) {
      cancelled = true;
      return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
    }
    return ceres::SOLVER_CONTINUE;
  }
  bool cancelled = false;

 private:
  const std::atomic<bool>* cancel_;
};

FitStop reason_of(const ceres::Solver::Summary& s, bool cancelled) {
  if (cancelled) return FitStop::cancelled;
  switch (s.termination_type) {
    case ceres::CONVERGENCE: return FitStop::converged;
    case ceres::NO_CONVERGENCE: return FitStop::iteration_limit;
    default: return FitStop::failed;
  }
}

std::string detail_of(const ceres::Solver::Summary& s, bool cancelled, int max_iterations) {
  if (cancelled) return "cancelled";
  switch (s.termination_type) {
    case ceres::CONVERGENCE:
      if (s.message.find("Function tolerance") != std::string::npos) return "converged: the cost no longer falls";
      if (s.message.find("Gradient tolerance") != std::string::npos) return "converged: the gradient is zero";
      if (s.message.find("Parameter tolerance") != std::string::npos) return "converged: the step became negligible";
      return "converged";
    case ceres::NO_CONVERGENCE: return "stopped after " + std::to_string(max_iterations) + " iterations";
    default: return "the fit failed: the model runs around the start do not give a usable step";
  }
}

FitOutcome solve_local(const BoxProblem& problem, int max_iterations) {
  // The solver's own log lines are not messages of this program: how a fit ended is told
  // by its outcome.
  static std::once_flag quiet;
  std::call_once(quiet, [] { FLAGS_minloglevel = google::GLOG_FATAL; });
  const std::size_t n = problem.start.size();
  std::vector<double> x = problem.start;
  BatchCost cost(problem);
  ceres::Problem::Options problem_options;
  problem_options.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  ceres::Problem ls(problem_options);
  ls.AddResidualBlock(&cost, nullptr, x.data());
  for (std::size_t j = 0; j < n; ++j) {
    ls.SetParameterLowerBound(x.data(), static_cast<int>(j), problem.lower[j]);
    ls.SetParameterUpperBound(x.data(), static_cast<int>(j), problem.upper[j]);
  }
  CancelCallback cancel(problem.cancel);
  ceres::Solver::Options options;
  options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
  options.linear_solver_type = ceres::DENSE_QR;
  options.max_num_iterations = max_iterations;
  options.function_tolerance = 1e-10;
  options.gradient_tolerance = 1e-12;
  options.parameter_tolerance = 1e-9;
  options.num_threads = 1;  // the batches are what runs in parallel
  options.logging_type = ceres::SILENT;
  options.callbacks.push_back(&cancel);
  ceres::Solver::Summary summary;
  ceres::Solve(options, &ls, &summary);

  // A cancel may also show as a failed evaluation, when it came in the middle of a batch.
  const bool cancelled = cancel.cancelled || (problem.cancel != nullptr && problem.cancel->load());
  FitOutcome out;
  out.reason = reason_of(summary, cancelled);
  out.detail = detail_of(summary, cancelled, max_iterations);
  out.iterations = std::max(0, static_cast<int>(summary.iterations.size()) - 1);
  out.x = x;
  if (cancelled || out.reason == FitStop::failed) out.x = cost.best().empty() ? problem.start : cost.best();
  out.residuals = cost.residuals_at(out.x);
  out.cost = out.residuals.size() == problem.residuals ? half_sum_of_squares(out.residuals)
                                                       : std::numeric_limits<double>::infinity();
  return out;
}

// The search works in the unit box, so that every parameter's range weighs alike.
struct GlobalSearch {
  const BoxProblem& p;
  nlopt_opt opt = nullptr;
  std::size_t evaluations = 0;
  bool cancelled = false;
  // The best point evaluated, with its residuals: what a cancelled search hands back.
  std::vector<double> best_x, best_r;
  double best_cost = std::numeric_limits<double>::infinity();

  std::vector<double> to_box(const double* u) const {
    std::vector<double> x(p.start.size());
    for (std::size_t j = 0; j < x.size(); ++j) x[j] = p.lower[j] + u[j] * (p.upper[j] - p.lower[j]);
    return x;
  }

  static double objective(unsigned n, const double* u, double*, void* data) {
    auto& self = *static_cast<GlobalSearch*>(data);
    (void)n;
    ++self.evaluations;
    const std::vector<double> x = self.to_box(u);
    const std::vector<std::vector<double>> r = self.p.evaluate({x});
    if (self.p.cancel != nullptr && self.p.cancel->load()) {
      self.cancelled = true;
      nlopt_force_stop(self.opt);
    }
    // A point where the model fails is as bad as a point can be, so the search leaves it.
    if (r[0].size() != self.p.residuals) return std::numeric_limits<double>::max();
    const double cost = half_sum_of_squares(r[0]);
    if (cost < self.best_cost) {
      self.best_cost = cost;
      self.best_x = x;
      self.best_r = r[0];
    }
    return cost;
  }
};

FitOutcome solve_global(const BoxProblem& problem, std::uint64_t seed, int max_evaluations, int max_iterations) {
  const std::size_t n = problem.start.size();
  nlopt_opt opt = nlopt_create(NLOPT_GN_CRS2_LM, static_cast<unsigned>(n));
  GlobalSearch search{problem, opt, 0, false, {}, {}, std::numeric_limits<double>::infinity()};
  std::vector<double> lo(n, 0.0), hi(n, 1.0), u(n);
  for (std::size_t j = 0; j < n; ++j) u[j] = (problem.start[j] - problem.lower[j]) / (problem.upper[j] - problem.lower[j]);
  nlopt_set_lower_bounds(opt, lo.data());
  nlopt_set_upper_bounds(opt, hi.data());
  nlopt_set_min_objective(opt, &GlobalSearch::objective, &search);
  nlopt_set_maxeval(opt, max_evaluations);
  nlopt_set_xtol_rel(opt, 1e-6);
  // The generator is the library's own, per thread; seeding it here makes the search repeatable.
  nlopt_srand(static_cast<unsigned long>(seed));
  double best = 0.0;
  const nlopt_result status = nlopt_optimize(opt, u.data(), &best);
  nlopt_destroy(opt);

  BoxProblem polish = problem;
  if (status > 0 || status == NLOPT_MAXEVAL_REACHED || status == NLOPT_FORCED_STOP) polish.start = search.to_box(u.data());
  if (search.cancelled) {
    // No run is made once cancelled: the best point so far is the answer, or the start
    // with an unknown cost when the search had none.
    FitOutcome out;
    out.x = search.best_x.empty() ? problem.start : search.best_x;
    out.residuals = search.best_r;
    out.cost = search.best_cost;
    out.reason = FitStop::cancelled;
    out.detail = "cancelled during the global search";
    return out;
  }
  FitOutcome out = solve_local(polish, max_iterations);
  out.detail = "global search of " + std::to_string(search.evaluations) + " points, then " + out.detail;
  return out;
}

constexpr engine::FitBackend kSolver = {solve_local, solve_global};

}  // namespace

const engine::FitBackend& solver_backend() { return kSolver; }

}  // namespace halveron::fit
