#pragma once
// Zooming the plot window to a reach: the graph of the junctions between two distances,
// drawn by the renderer as a graph of its own, so that its axes are ticked for that reach
// and its value axis for the values there. The whole graph's drawing is left as it is.

#include <memory>

#include "graphics/graph_overlays.h"
#include "graphics/graphics_state.h"
#include "graphics/measured_data.h"

namespace halveron::shell {

struct ReachSlice {
  std::unique_ptr<graphics::GraphicsState> g;
  graphics::MeasuredData obs;
  graphics::GraphOverlays overlays;
};

// The junctions within [km_low, km_high] (at least two, the nearest ones when fewer lie
// inside), the stations, markers, boundaries and standards of that reach (standards cut to
// it), and the overlays' values at those junctions. False when the river has fewer than two.
bool slice_reach(const graphics::GraphicsState& g, const graphics::MeasuredData& obs,
                 const graphics::GraphOverlays& overlays, double km_low, double km_high, ReachSlice& out);

}  // namespace halveron::shell
