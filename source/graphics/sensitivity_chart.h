#pragma once
// The charts of a global sensitivity analysis, drawn in the graphs' face and colours onto any
// drawing surface: Sobol indices as horizontal bars with their intervals, Morris mu* against
// sigma as labelled points, and indices along the river as stacked areas. The chart holds
// plain numbers, so the graphics know nothing of the analysis that made them.

#include <string>
#include <vector>

#include "graphics/drawing_surface.h"

namespace halveron::graphics {

struct SobolBar {
  std::string label;
  double s1 = 0, s1_low = 0, s1_high = 0;  // interval ends NaN: none drawn
  double st = 0, st_low = 0, st_high = 0;
};

struct MorrisPoint {
  std::string label;
  double mu_star = 0, sigma = 0;
};

// One stacked layer of an index along the river: its value at each distance.
struct ProfileLayer {
  std::string label;
  std::vector<double> values;
};

struct SensitivityChart {
  enum class Kind { sobol_bars, morris_scatter, along_river };
  Kind kind = Kind::sobol_bars;
  std::string title;     // the first line above the chart (the deck's title)
  std::string subtitle;  // what is shown: method, quantity, samples
  std::string footer;    // a line below the chart (the sum of S1), may be empty
  std::string value_title;  // the value axis: "index", "mu* (mg/L)", ...
  std::vector<SobolBar> bars;        // sobol_bars, drawn top to bottom
  std::vector<MorrisPoint> points;   // morris_scatter
  std::string sigma_title;           // morris_scatter's vertical axis
  std::vector<double> miles;         // along_river: the distances, upstream first
  std::vector<ProfileLayer> layers;  // along_river: stacked in order, negative values as 0
  bool shares = false;               // along_river: the values are shares of 1, the axis goes to 1
};

void draw_sensitivity_chart(DrawingSurface& s, const SensitivityChart& chart);

}  // namespace halveron::graphics
