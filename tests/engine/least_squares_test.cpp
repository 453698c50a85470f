#include "engine/analysis/least_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/analysis/fit_backend.h"
#include "engine/analysis/fit_metrics.h"
#include "engine/analysis/fit_statistics.h"

namespace halveron::engine {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// y = a exp(-b t) sampled without noise at t = 0..9, fitted for (a, b) in a box.
BoxProblem decay(double a, double b, std::vector<double> lower, std::vector<double> upper, std::size_t* points = nullptr) {
  BoxProblem p;
  p.lower = std::move(lower);
  p.upper = std::move(upper);
  p.start = {p.lower[0] + 0.1 * (p.upper[0] - p.lower[0]), p.lower[1] + 0.1 * (p.upper[1] - p.lower[1])};
  p.step = {1e-4, 1e-4};
  p.residuals = 10;
  p.evaluate = [a, b, points](const std::vector<std::vector<double>>& xs) {
    if (points != nullptr) *points += xs.size();
    std::vector<std::vector<double>> out;
    for (const auto& x : xs) {
      std::vector<double> r;
      for (int t = 0; t < 10; ++t) r.push_back(x[0] * std::exp(-x[1] * t) - a * std::exp(-b * t));
      out.push_back(r);
    }
    return out;
  };
  return p;
}

TEST(LeastSquares, LocalAndGlobalFindTheTrueParametersInsideTheBox) {
  std::size_t points = 0;
  const BoxProblem p = decay(3.0, 0.4, {0.0, 0.0}, {10.0, 2.0}, &points);
  const FitOutcome local = fit_local(p);
  EXPECT_EQ(local.reason, FitStop::converged) << local.detail;
  EXPECT_NEAR(local.x[0], 3.0, 1e-6);
  EXPECT_NEAR(local.x[1], 0.4, 1e-6);
  EXPECT_GT(points, 5u);

  const FitOutcome global = fit_global(p, 42, 300);
  EXPECT_NEAR(global.x[0], 3.0, 1e-6);
  EXPECT_NEAR(global.x[1], 0.4, 1e-6);
  EXPECT_NE(global.detail.find("global search of 300 points"), std::string::npos) << global.detail;
  const FitOutcome again = fit_global(p, 42, 300);
  EXPECT_EQ(again.x, global.x);
}

TEST(LeastSquares, ATruthOutsideTheBoxEndsOnItsBound) {
  const BoxProblem p = decay(3.0, 0.4, {0.0, 0.5}, {10.0, 2.0});
  const FitOutcome fit = fit_local(p);
  EXPECT_EQ(fit.x[1], 0.5);
  EXPECT_GT(fit.cost, 0.0);
}

TEST(LeastSquares, JacobianStepsStopAtTheBounds) {
  BoxProblem p = decay(3.0, 0.4, {0.0, 0.0}, {10.0, 2.0});
  p.step = {0.5, 0.5};
  Eigen::MatrixXd J;
  ASSERT_TRUE(jacobian_at(p, {10.0, 0.0}, J));
  // d/da of a exp(-b t) at b = 0 is 1; d/db is -a t: a one-sided step at b = 0 is exact in a.
  for (int t = 0; t < 10; ++t) EXPECT_NEAR(J(t, 0), 1.0, 1e-12);
  EXPECT_NEAR(J(9, 1), (10.0 * std::exp(-0.5 * 9) - 10.0) / 0.5, 1e-9);
}

// A straight line y = c0 + c1 t through points with known residuals: the standard errors of
// least squares in closed form.
TEST(FitStatistics, StandardErrorsOfAStraightLineAndTheParametersTheDataCannotFix) {
  const std::vector<double> t = {0, 1, 2, 3, 4};
  const std::vector<double> residuals = {0.1, -0.2, 0.0, 0.2, -0.1};
  Eigen::MatrixXd J(5, 3);
  for (int i = 0; i < 5; ++i) J.row(i) << 1.0, t[static_cast<std::size_t>(i)], 0.0;
  const FitStatistics st = fit_statistics(J, residuals, {1.0, 2.0, 0.0}, {-10, -10, -1}, {10, 10, 1}, {"A", "B", "C"});
  // C does nothing: the Jacobian's rank is 2, so 5 - 2 degrees of freedom, s2 = 0.1 / 3;
  // var(c1) = s2 / sum (t - mean)^2 = s2 / 10; var(c0) = s2 (1/5 + 4/10).
  const double s2 = 0.1 / 3;
  EXPECT_EQ(st.rank, 2);
  EXPECT_EQ(st.degrees_of_freedom, 3);
  EXPECT_NEAR(st.parameters[1].standard_error, std::sqrt(s2 / 10), 1e-12);
  EXPECT_NEAR(st.parameters[0].standard_error, std::sqrt(s2 * 0.6), 1e-12);
  EXPECT_NEAR(st.parameters[1].upper95 - 2.0, 3.182446305284263 * std::sqrt(s2 / 10), 1e-9);  // t(0.975, 3)
  EXPECT_NEAR(st.correlation[0][1], -2.0 / std::sqrt(0.6 * 10), 1e-12);
  EXPECT_TRUE(st.parameters[2].no_effect);
  EXPECT_TRUE(std::isinf(st.parameters[2].standard_error));
  EXPECT_TRUE(std::isnan(st.correlation[0][2]));
  EXPECT_EQ(st.parameters[2].at_bound, Bound::none);
  EXPECT_TRUE(st.parameters[0].identifiable && st.parameters[1].identifiable);
}

TEST(FitStatistics, CollinearWideAndBoundParametersAreNamed) {
  Eigen::MatrixXd J(4, 3);
  J << 1, 2, 0.5,  //
      2, 4, 0.1,   //
      3, 6, 0.2,   //
      4, 8, 0.0;
  const std::vector<double> residuals = {0.5, -0.5, 0.5, -0.5};
  const FitStatistics st = fit_statistics(J, residuals, {0.0, 0.0, 1.0}, {-5, -5, 1}, {5, 5, 2}, {"A", "B", "C"});
  EXPECT_EQ(st.rank, 2);  // B is twice A
  EXPECT_EQ(st.degrees_of_freedom, 2);
  EXPECT_FALSE(st.parameters[0].identifiable);
  EXPECT_TRUE(std::isinf(st.parameters[1].standard_error));
  EXPECT_EQ(st.parameters[2].at_bound, Bound::lower);
  // C's interval is 2 t(0.975, 1) s / |J col| wide: far wider than its range of 1.
  EXPECT_FALSE(st.parameters[2].identifiable);
  const std::vector<std::string> expected = {
      "A is not identifiable: the observations fix only a combination of it with other parameters",
      "B is not identifiable: the observations fix only a combination of it with other parameters",
  };
  ASSERT_GE(st.warnings.size(), 4u);
  EXPECT_EQ(st.warnings[0], expected[0]);
  EXPECT_EQ(st.warnings[1], expected[1]);
  EXPECT_EQ(st.warnings[2].rfind("C is not identifiable: its 95 % interval (", 0), 0u) << st.warnings[2];
  EXPECT_EQ(st.warnings.back(), "C sits on its lower bound (1): the best fit may lie beyond the range");
}

TEST(FitMetrics, ErrorBiasAndEfficiencies) {
  struct Case {
    std::vector<double> modelled, measured;
    double rmse, bias, nse, kge;
  };
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 3}, 0, 0, 1, 1},
      // offset by one: NSE 1 - 3/2; KGE only from the mean ratio 3/2
      {{2, 3, 4}, {1, 2, 3}, 1, 1, -0.5, 0.5},
      // the mean of the measurements: NSE 0; no spread, no correlation
      {{2, 2, 2}, {1, 2, 3}, std::sqrt(2.0 / 3), 0, 0, kNaN},
      // twice the spread around the same mean: r = 1, alpha = 2
      {{0, 2, 4}, {1, 2, 3}, std::sqrt(2.0 / 3), 0, 0, 0},
      // equal measurements: no efficiency
      {{1, 2}, {2, 2}, std::sqrt(0.5), -0.5, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    const FitMetrics m = fit_metrics(c.modelled, c.measured);
    EXPECT_EQ(m.count, static_cast<int>(c.measured.size()));
    EXPECT_NEAR(m.rmse, c.rmse, 1e-12);
    EXPECT_NEAR(m.bias, c.bias, 1e-12);
    if (std::isnan(c.nse)) EXPECT_TRUE(std::isnan(m.nse)); else EXPECT_NEAR(m.nse, c.nse, 1e-12);
    if (std::isnan(c.kge)) EXPECT_TRUE(std::isnan(m.kge)); else EXPECT_NEAR(m.kge, c.kge, 1e-12);
  }
}

// The fits go to the table the program chose; with none chosen a fit fails at its start point
// and says why, rather than reaching a solver no one linked.
TEST(FitBackend, FitsGoToTheChosenTable) {
  static int calls = 0;
  static const FitBackend counting = {
      [](const BoxProblem& p, int) {
        ++calls;
        FitOutcome o;
        o.x = p.upper;
        o.reason = FitStop::converged;
        return o;
      },
      [](const BoxProblem& p, std::uint64_t, int, int) {
        calls += 10;
        FitOutcome o;
        o.x = p.lower;
        return o;
      }};
  const FitBackend* before = fit_backend();
  const BoxProblem p = decay(2.0, 0.3, {0.0, 0.0}, {10.0, 1.0});
  use_fit_backend(&counting);
  EXPECT_EQ(fit_local(p).x, p.upper);
  EXPECT_EQ(fit_global(p, 1, 10).x, p.lower);
  EXPECT_EQ(calls, 11);
  use_fit_backend(nullptr);
  const FitOutcome none = fit_local(p);
  use_fit_backend(before);
  EXPECT_EQ(none.reason, FitStop::failed);
  EXPECT_EQ(none.x, p.start);
  EXPECT_EQ(none.residuals.size(), p.residuals);
  EXPECT_NE(none.detail.find("cannot start"), std::string::npos) << none.detail;
}

}  // namespace
}  // namespace halveron::engine
