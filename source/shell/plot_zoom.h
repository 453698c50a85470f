#pragma once
// Zooming the plot window to a reach: the graph of the junctions between two distances,
// drawn by the renderer as a graph of its own, so that its axes are ticked for that reach
// and its value axis for the values there (fitted to them, or the range dragged over).

#include <memory>
#include <optional>
#include <utility>

#include "graphics/graph_overlays.h"
#include "graphics/graph_renderer.h"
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

// What part of a graph the plot window shows: the whole river or the reach between two
// distances (km), on a value axis from zero, fitted to the values, or between two values.
struct GraphView {
  std::optional<std::pair<double, double>> km;  // none: the whole river
  graphics::ValueAxis axis = graphics::ValueAxis::from_zero;
  float low = 0.0f, high = 0.0f;  // a given axis
};

// Draws record `plotpar` of the graph as `view` shows it; a reach of fewer than two
// junctions of a river draws nothing.
void draw_view(graphics::DrawingSurface& surface, int plotpar, const GraphView& view, const graphics::GraphicsState& g,
               const graphics::MeasuredData& obs, graphics::GraphOptions options,
               const graphics::GraphOverlays& overlays = graphics::GraphOverlays{});

}  // namespace halveron::shell
