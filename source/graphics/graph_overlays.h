#pragma once
// What an analysis draws over the graph of a run besides its own curves: shaded bands
// between two profiles (percentile ranges), extra curves solid or dashed (a median, the
// profile before a calibration) and marked points with a caption (a binding point). Profiles
// hold one value of the plotted record per point of the graph, point 1 first; a value that
// is not finite leaves the stretch on either side of it out. Bands lie behind the base
// curve, extra curves and points on top of it; bands and curves with a caption get a
// line in a legend box inside the frame.

#include <string>
#include <vector>

#include "graphics/drawing_surface.h"

namespace halveron::graphics {

struct OverlayBand {
  std::vector<float> lower, upper;  // per point
  graphics::Rgb colour = graphics::rgb(255, 200, 200);
  std::string caption;  // empty: no legend line
};

struct OverlayCurve {
  std::vector<float> values;  // per point
  graphics::Rgb colour = 0;
  graphics::LineStyle style = graphics::LineStyle::solid;
  std::string caption;  // empty: no legend line
};

struct OverlayPoint {
  float km = 0.0f;     // distance along the river, as the graph's points have it
  float value = 0.0f;  // in the plotted record's units
  graphics::Rgb colour = 0;
  std::string caption;  // written beside the point
};

struct GraphOverlays {
  std::vector<OverlayBand> bands;    // drawn in order, so put the widest first
  std::vector<OverlayCurve> curves;
  std::vector<OverlayPoint> points;

  bool empty() const { return bands.empty() && curves.empty() && points.empty(); }
};

}  // namespace halveron::graphics
