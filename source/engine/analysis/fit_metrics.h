#pragma once
// Goodness of fit of modelled against measured values of one quantity.

#include <span>

namespace halveron::engine {

struct FitMetrics {
  int count = 0;
  double rmse = 0.0;  // root mean square of modelled - measured, in the quantity's unit
  double bias = 0.0;  // mean of modelled - measured
  // Nash-Sutcliffe efficiency: 1 - squared error / squared deviation of the measurements from
  // their mean; 1 is a perfect fit, 0 no better than the mean. NaN when the measurements are
  // all equal.
  double nse = 0.0;
  // Kling-Gupta efficiency: 1 - the distance of (correlation, spread ratio, mean ratio) from
  // (1, 1, 1); 1 is perfect. NaN when the correlation or a ratio is undefined.
  double kge = 0.0;
};

// `modelled` and `measured` are of the same length, at least 1.
FitMetrics fit_metrics(std::span<const double> modelled, std::span<const double> measured);

}  // namespace halveron::engine
