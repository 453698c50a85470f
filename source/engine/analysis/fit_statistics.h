#pragma once
// How sure a least-squares fit is: standard errors and 95 % intervals of the parameters from
// the Jacobian at the optimum, their correlations, and which parameters the data cannot fix.

#include <string>
#include <vector>

#include <Eigen/Core>

namespace halveron::engine {

enum class Bound { none, lower, upper };

struct ParameterStatistics {
  double standard_error = 0.0;  // infinite when the data do not fix the parameter; NaN without degrees of freedom
  double lower95 = 0.0;   // fitted -/+ t(0.975, dof) * stderr
  double upper95 = 0.0;
  bool no_effect = false;  // the residuals do not change with it at all
  bool identifiable = true;
  Bound at_bound = Bound::none;
};

struct FitStatistics {
  int rank = 0;                // of the Jacobian: the parameters, or combinations, the data fix
  int degrees_of_freedom = 0;  // residuals less the rank
  double residual_variance = 0.0;  // sum of squares / degrees of freedom
  std::vector<ParameterStatistics> parameters;
  std::vector<std::vector<double>> correlation;  // NaN in the rows of parameters the data do not fix
  std::vector<std::string> warnings;             // one line each, naming the parameters
};

inline constexpr double kStrongCorrelation = 0.95;

// The parameters whose Jacobian column is zero, or negligible beside the largest: the
// residuals do not depend on them.
std::vector<bool> without_effect(const Eigen::MatrixXd& jacobian);

// The rank of `jacobian` with its columns scaled to unit length (so that units do not count),
// by a column-pivoted QR: a column without effect, or one that is a combination of others,
// adds nothing.
int jacobian_rank(const Eigen::MatrixXd& jacobian);

// `jacobian` is residuals x parameters at `x`, `residuals` the residuals there; `names` label
// the warnings. An interval wider than the parameter's range, a correlation above 0.95 in
// size, or no effect at all make a parameter not identifiable.
FitStatistics fit_statistics(const Eigen::MatrixXd& jacobian, const std::vector<double>& residuals,
                             const std::vector<double>& x, const std::vector<double>& lower,
                             const std::vector<double>& upper, const std::vector<std::string>& names);

}  // namespace halveron::engine
