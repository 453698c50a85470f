#pragma once
// Bounded nonlinear least squares over a residual function that is costly to evaluate (one
// model run per point): a trust-region Levenberg-Marquardt fit from a starting point, and a
// seeded global search polished by that fit. Points are handed to the caller in batches, so
// the runs of one iteration (the columns of a finite-difference Jacobian) can run in parallel.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Core>

namespace halveron::engine {

// The residual vectors of a batch of points, in the order of the points. A point whose
// residuals cannot be had (a model run that fails) comes back as an empty vector.
using BatchResiduals = std::function<std::vector<std::vector<double>>(const std::vector<std::vector<double>>& points)>;

struct BoxProblem {
  std::vector<double> lower, upper;  // the box, per parameter; lower < upper
  std::vector<double> start;         // inside the box
  std::vector<double> step;          // central-difference step per parameter, in its unit
  std::size_t residuals = 0;         // the length of every residual vector
  BatchResiduals evaluate;
  const std::atomic<bool>* cancel = nullptr;  // set: the fit stops at the next iteration
};

enum class FitStop { converged, iteration_limit, evaluation_limit, cancelled, failed };

struct FitOutcome {
  std::vector<double> x;            // the best point found
  std::vector<double> residuals;    // at x
  double cost = 0.0;                // half the sum of squared residuals at x; infinite when none was had
  FitStop reason = FitStop::failed;
  std::string detail;               // why it stopped, in words
  int iterations = 0;
};

// The two fits go to the fits the program chose (engine/analysis/fit_backend.h): the solver
// library it links, or the fit plugin, so that the command line starts without the numerical
// libraries.

// Levenberg-Marquardt in the box from `problem.start`.
FitOutcome fit_local(const BoxProblem& problem, int max_iterations = 100);

// A controlled random search over the whole box, seeded, with at most `max_evaluations`
// points, then fit_local from the best point it found. The same seed gives the same result.
FitOutcome fit_global(const BoxProblem& problem, std::uint64_t seed, int max_evaluations, int max_iterations = 100);

// The central-difference Jacobian (residuals x parameters) at `x` from one batch of 2n points;
// a step that would leave the box is shortened to the bound. False when a point fails.
bool jacobian_at(const BoxProblem& problem, const std::vector<double>& x, Eigen::MatrixXd& jacobian);

// The two points of parameter j's central difference around x, each kept inside the box.
inline std::pair<double, double> difference_points(const BoxProblem& p, const std::vector<double>& x, std::size_t j) {
  return {std::max(p.lower[j], x[j] - p.step[j]), std::min(p.upper[j], x[j] + p.step[j])};
}

// Appends the 2n points of every parameter's central difference around x, low before high,
// so that one batch of runs gives the whole Jacobian.
inline void append_difference_points(const BoxProblem& p, const std::vector<double>& x,
                                     std::vector<std::vector<double>>& points) {
  for (std::size_t j = 0; j < x.size(); ++j) {
    const auto [lo, hi] = difference_points(p, x, j);
    points.push_back(x);
    points.back()[j] = lo;
    points.push_back(x);
    points.back()[j] = hi;
  }
}

}  // namespace halveron::engine
