/*
 * Derives the uncertainty of fitted parameters from the Jacobian and residuals at the optimum.
 * fit_statistics first finds the rank, which sets the degrees of freedom and so the residual
 * variance and the t factor. It then marks the columns without effect and inverts the normal
 * matrix over the remaining ones, and from that covariance come errors, intervals and
 * correlations. The warnings are written last, since they read those numbers. Infinity stands for
 * a parameter the data leave open and NaN for a value that is undefined, and later tests depend on
 * that difference.
 */
#include "engine/analysis/fit_statistics.h"
#include "engine/files/csv_text.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <Eigen/Eigenvalues>
#include <Eigen/QR>
#include <boost/math/distributions/students_t.hpp>

namespace halveron::engine {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Below this share of the largest eigenvalue a direction of the scaled normal matrix is
// taken as one the data do not constrain.
constexpr double kNullEigenvalue = 1e-12;

// The covariance of the parameters that have an effect (unit residual variance), with
// infinite variance for those that lie in a direction the data do not constrain.
Eigen::MatrixXd unit_covariance(const Eigen::MatrixXd& J, const std::vector<bool>& none) {
  const Eigen::Index n = J.cols();
  // NaN is the starting value, so the covariances between a parameter without effect and the
  // others stay undefined unless written below.
  Eigen::MatrixXd cov = Eigen::MatrixXd::Constant(n, n, kNaN);
  std::vector<Eigen::Index> kept;
  for (Eigen::Index j = 0; j < n; ++j) {
    // Columns without effect are left out before scaling, since a zero column would make its
    // factor in d infinite and spoil the whole matrix.
    if (!none[static_cast<std::size_t>(j)]) kept.push_back(j);
  }
  for (Eigen::Index j = 0; j < n; ++j) {
    if (none[static_cast<std::size_t>(j)]) cov(j, j) = kInfinity;
  }
  if (kept.empty()) return cov;
  const Eigen::Index k = static_cast<Eigen::Index>(kept.size());
  Eigen::MatrixXd A(J.rows(), k);
  for (Eigen::Index c = 0; c < k; ++c) A.col(c) = J.col(kept[static_cast<std::size_t>(c)]);
  // Scaled to a unit diagonal, so that the test for a null direction ignores the units.
  const Eigen::MatrixXd H = A.transpose() * A;
  const Eigen::VectorXd d = H.diagonal().cwiseSqrt().cwiseInverse();
  const Eigen::MatrixXd C = d.asDiagonal() * H * d.asDiagonal();
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(C);
  const Eigen::VectorXd& lambda = eigen.eigenvalues();
  const Eigen::MatrixXd& V = eigen.eigenvectors();
  const double largest = lambda.maxCoeff();
  Eigen::MatrixXd inverse = Eigen::MatrixXd::Zero(k, k);
  std::vector<bool> unconstrained(static_cast<std::size_t>(k), false);
  for (Eigen::Index e = 0; e < k; ++e) {
    if (lambda(e) > kNullEigenvalue * largest) {
      // Builds the inverse from the constrained directions alone; dividing by an eigenvalue near
      // zero would swamp every entry.
      inverse += V.col(e) * V.col(e).transpose() / lambda(e);
    } else {
      for (Eigen::Index c = 0; c < k; ++c) {
        // A null direction opens each parameter that takes a real part in it, and smaller
        // components count as rounding. Two identical columns give eigenvalues 0 and 2 with the
        // null vector (0.71, -0.71), so both parameters become unconstrained.
        if (std::abs(V(c, e)) > 1e-3) unconstrained[static_cast<std::size_t>(c)] = true;
      }
    }
  }
  // Undoes the scaling: with C = D H D, the inverse of H is D C^-1 D.
  const Eigen::MatrixXd scaled = d.asDiagonal() * inverse * d.asDiagonal();
  for (Eigen::Index a = 0; a < k; ++a) {
    for (Eigen::Index b = 0; b < k; ++b) {
      const bool open = unconstrained[static_cast<std::size_t>(a)] || unconstrained[static_cast<std::size_t>(b)];
      // Results go back to the original parameter positions, which differ from a and b once a
      // column has been left out.
      cov(kept[static_cast<std::size_t>(a)], kept[static_cast<std::size_t>(b)]) =
          open ? (a == b ? kInfinity : kNaN) : scaled(a, b);
    }
  }
  return cov;
}

// Below this share of the largest a pivot of the column-scaled Jacobian counts as zero: the
// square root of the covariance's null-eigenvalue share, so both tests agree on a direction.
constexpr double kRankThreshold = 1e-6;

Bound bound_of(double x, double lower, double upper) {
  // The tolerance follows the range: for 0 to 10 it is 0.00001, so 9.999995 counts as on the upper
  // bound. When both bounds are equal the lower one is reported, as it is tested first.
  const double tolerance = 1e-6 * (upper - lower);
  if (x <= lower + tolerance) return Bound::lower;
  if (x >= upper - tolerance) return Bound::upper;
  return Bound::none;
}

}  // namespace

std::vector<bool> without_effect(const Eigen::MatrixXd& J) {
  std::vector<bool> none(static_cast<std::size_t>(J.cols()), false);
  double largest = 0.0;
  for (Eigen::Index j = 0; j < J.cols(); ++j) largest = std::max(largest, J.col(j).norm());
  for (Eigen::Index j = 0; j < J.cols(); ++j) {
    // The comparison is relative, so multiplying the whole Jacobian by a constant changes nothing.
    // If all columns are zero, all parameters are marked.
    none[static_cast<std::size_t>(j)] = largest == 0.0 || J.col(j).norm() <= 1e-10 * largest;
  }
  return none;
}

int jacobian_rank(const Eigen::MatrixXd& J) {
  Eigen::MatrixXd scaled = J;
  for (Eigen::Index j = 0; j < J.cols(); ++j) {
    const double norm = J.col(j).norm();
    // A zero column stays zero, which avoids 0/0 and adds nothing to the rank.
    if (norm > 0.0) scaled.col(j) /= norm;
  }
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(scaled);
  // Must be set before rank() is asked for, because the rank counts pivots against this threshold.
  qr.setThreshold(kRankThreshold);
  return static_cast<int>(qr.rank());
}

FitStatistics fit_statistics(const Eigen::MatrixXd& jacobian, const std::vector<double>& residuals,
                             const std::vector<double>& x, const std::vector<double>& lower,
                             const std::vector<double>& upper, const std::vector<std::string>& names) {
  const std::size_t n = x.size();
  FitStatistics st;
  st.rank = jacobian_rank(jacobian);
  st.degrees_of_freedom = static_cast<int>(residuals.size()) - st.rank;
  double ssr = 0.0;
  for (double r : residuals) ssr += r * r;
  // With no degrees of freedom left the variance is NaN, and it carries through to the finite
  // standard errors and to the intervals without further checks.
  st.residual_variance = st.degrees_of_freedom > 0 ? ssr / st.degrees_of_freedom : kNaN;
  // A tail of 2.5 % on each side leaves 95 % between; for 10 degrees of freedom t is about 2.23.
  const double t = st.degrees_of_freedom > 0
                       ? boost::math::quantile(boost::math::complement(
                             boost::math::students_t_distribution<double>(st.degrees_of_freedom), 0.025))
                       : kNaN;
  const std::vector<bool> none = without_effect(jacobian);
  const Eigen::MatrixXd cov = unit_covariance(jacobian, none);

  st.parameters.resize(n);
  st.correlation.assign(n, std::vector<double>(n, kNaN));
  for (std::size_t j = 0; j < n; ++j) {
    ParameterStatistics& p = st.parameters[j];
    const auto jj = static_cast<Eigen::Index>(j);
    p.no_effect = none[j];
    // Infinity is assigned directly because multiplying it by a variance of zero or NaN would give
    // NaN and hide that the parameter is open.
    p.standard_error = std::isinf(cov(jj, jj)) ? kInfinity : std::sqrt(cov(jj, jj) * st.residual_variance);
    p.lower95 = x[j] - t * p.standard_error;
    p.upper95 = x[j] + t * p.standard_error;
    p.at_bound = bound_of(x[j], lower[j], upper[j]);
    for (std::size_t k = 0; k < n; ++k) {
      const auto kk = static_cast<Eigen::Index>(k);
      // The residual variance would cancel here, so correlations exist even without degrees of
      // freedom. Infinite or NaN covariances give no finite ratio and leave the entry NaN.
      const double c = cov(jj, kk) / std::sqrt(cov(jj, jj) * cov(kk, kk));
      if (std::isfinite(c)) st.correlation[j][k] = j == k ? 1.0 : c;
    }
  }

  if (st.degrees_of_freedom <= 0) {
    st.warnings.push_back(std::to_string(residuals.size()) + " observations for " + std::to_string(st.rank) +
                          " independent parameters: no degrees of freedom are left for standard errors and intervals");
  }
  for (std::size_t j = 0; j < n; ++j) {
    ParameterStatistics& p = st.parameters[j];
    // The order matters: a parameter without effect also has an infinite error, so it must be
    // caught first to get the right message. Without degrees of freedom the width is NaN, the last
    // comparison is false and no interval warning appears. For a range of 0 to 1, an interval from
    // -0.2 to 1.1 is 1.3 wide and fails.
    if (p.no_effect) {
      p.identifiable = false;
      st.warnings.push_back(names[j] + " is not identifiable: the fitted observations do not depend on it");
    } else if (std::isinf(p.standard_error)) {
      p.identifiable = false;
      st.warnings.push_back(names[j] + " is not identifiable: the observations fix only a combination of it with other parameters");
    } else if (p.upper95 - p.lower95 > upper[j] - lower[j]) {
      p.identifiable = false;
      st.warnings.push_back(names[j] + " is not identifiable: its 95 % interval (" + significant_text(p.lower95, 4) +
                            " to " + significant_text(p.upper95, 4) + ") is wider than its range (" +
                            significant_text(lower[j], 4) + " to " + significant_text(upper[j], 4) + ")");
    }
  }
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t k = j + 1; k < n; ++k) {
      const double c = st.correlation[j][k];
      // Written as a negation so that NaN correlations are skipped too. Starting k after j reports
      // each pair once.
      if (!(std::abs(c) > kStrongCorrelation)) continue;
      st.parameters[j].identifiable = false;
      st.parameters[k].identifiable = false;
      st.warnings.push_back(names[j] + " and " + names[k] + " are not identifiable apart: correlation " +
                            significant_text(c, 4));
    }
  }
  for (std::size_t j = 0; j < n; ++j) {
    const Bound b = st.parameters[j].at_bound;
    // Sitting on a bound only adds a warning; it does not change identifiable.
    if (b == Bound::none) continue;
    const bool low = b == Bound::lower;
    st.warnings.push_back(names[j] + " sits on its " + (low ? "lower" : "upper") + " bound (" +
                          significant_text(low ? lower[j] : upper[j], 4) + "): the best fit may lie beyond the range");
  }
  return st;
}

}  // namespace halveron::engine
