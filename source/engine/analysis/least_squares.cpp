/*
 * Builds a central-difference Jacobian from one batch of model runs, pairing entries 2j and 2j+1
 * with parameter j's low and high points.
 */
#include "engine/analysis/least_squares.h"

namespace halveron::engine {

bool jacobian_at(const BoxProblem& problem, const std::vector<double>& x, Eigen::MatrixXd& jacobian) {
  const std::size_t n = x.size();
  std::vector<std::vector<double>> points;
  append_difference_points(problem, x, points);
  const std::vector<std::vector<double>> r = problem.evaluate(points);
  jacobian.resize(static_cast<Eigen::Index>(problem.residuals), static_cast<Eigen::Index>(n));
  for (std::size_t j = 0; j < n; ++j) {
    // The true spacing is the divisor: at x = lower = 0 with step 0.1 the points are 0 and 0.1, so
    // it is 0.1, not 0.2.
    const auto [lo, hi] = difference_points(problem, x, j);
    const auto& r_lo = r[2 * j];
    const auto& r_hi = r[2 * j + 1];
    if (r_lo.size() != problem.residuals || r_hi.size() != problem.residuals) return false;
    for (std::size_t i = 0; i < problem.residuals; ++i) {
      jacobian(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) = (r_hi[i] - r_lo[i]) / (hi - lo);
    }
  }
  return true;
}

}  // namespace halveron::engine
