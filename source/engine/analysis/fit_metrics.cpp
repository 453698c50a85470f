/*
 * Computes all the metrics in two passes over the paired values: the first gathers errors and sums
 * for the means, the second the deviations from those means.
 */
#include "engine/analysis/fit_metrics.h"

#include <cmath>
#include <limits>

namespace halveron::engine {

FitMetrics fit_metrics(std::span<const double> modelled, std::span<const double> measured) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  FitMetrics m;
  const std::size_t n = measured.size();
  m.count = static_cast<int>(n);
  double mean_s = 0.0, mean_o = 0.0, squared_error = 0.0, bias = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double e = modelled[i] - measured[i];
    mean_s += modelled[i];
    mean_o += measured[i];
    squared_error += e * e;
    bias += e;
  }
  mean_s /= static_cast<double>(n);
  mean_o /= static_cast<double>(n);
  m.rmse = std::sqrt(squared_error / static_cast<double>(n));
  m.bias = bias / static_cast<double>(n);
  // These stay sums, not divided by n, because only their ratios are used and n cancels.
  double var_s = 0.0, var_o = 0.0, cov = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    var_s += (modelled[i] - mean_s) * (modelled[i] - mean_s);
    var_o += (measured[i] - mean_o) * (measured[i] - mean_o);
    cov += (modelled[i] - mean_s) * (measured[i] - mean_o);
  }
  m.nse = var_o > 0.0 ? 1.0 - squared_error / var_o : kNaN;
  // Each condition guards a division. Modelled 2, 4 against measured 1, 3 gives RMSE 1, bias 1 and
  // NSE 1 - 2/2 = 0; correlation and spread ratio are 1 and the mean ratio is 1.5, so KGE is 0.5.
  if (var_o > 0.0 && var_s > 0.0 && mean_o != 0.0) {
    const double r = cov / std::sqrt(var_s * var_o);
    const double alpha = std::sqrt(var_s / var_o);
    const double beta = mean_s / mean_o;
    m.kge = 1.0 - std::sqrt((r - 1) * (r - 1) + (alpha - 1) * (alpha - 1) + (beta - 1) * (beta - 1));
  } else {
    m.kge = kNaN;
  }
  return m;
}

}  // namespace halveron::engine
