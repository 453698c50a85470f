// The DO graph of an allocation: the allocated deck's profile against the standards it was
// held to, the deck's DO before allocation, and the point closest to the standard.

#include <algorithm>
#include <cstdio>

#include "engine/analysis/allocation.h"
#include "graphics/graph_renderer.h"
#include "graphics/plot_records.h"
#include "graphics/units.h"
#include "records/record.h"

namespace halveron::engine {

namespace {


// The file's DO standards replaced by those the allocation held to, so that the graph shows
// what was met; a whole-river standard spans the river's ends.
void replace_do_standards(graphics::MeasuredData& obs, const std::vector<Standard>& standards, const Profiles& p) {
  int kept = 0;
  for (int k = 1; k <= std::min(obs.n_standards, graphics::kMaxStandards); ++k) {
    if (obs.std_record[k] == graphics::record::dissolved_oxygen) continue;
    ++kept;
    obs.std_record[kept] = obs.std_record[k];
    obs.std_value[kept] = obs.std_value[k];
    obs.std_km_upper[kept] = obs.std_km_upper[k];
    obs.std_km_lower[kept] = obs.std_km_lower[k];
  }
  obs.n_standards = kept;
  for (const Standard& s : standards) {
    if (s.record != graphics::record::dissolved_oxygen || obs.n_standards >= graphics::kMaxStandards || p.points == 0) continue;
    const int k = ++obs.n_standards;
    obs.std_record[k] = graphics::record::dissolved_oxygen;
    obs.std_value[k] = static_cast<float>(s.value);
    obs.std_km_upper[k] = s.whole_river() ? p.record[0].front() : static_cast<float>(s.km_upper);
    obs.std_km_lower[k] = s.whole_river() ? p.record[0].back() : static_cast<float>(s.km_lower);
  }
}

// "binding" only where the standard holds with equality; a point with room left is the
// closest to the standard, with its margin.
std::string point_caption(const BindingPoint& b) {
  char text[96];
  if (b.binds) {
    std::snprintf(text, sizeof text, "binding: mile %.2f", static_cast<double>(b.mile));
  } else {
    std::snprintf(text, sizeof text, "closest to the standard: mile %.2f (%+.3f mg/L)", static_cast<double>(b.mile),
                  static_cast<double>(b.margin()));
  }
  return text;
}

}  // namespace

AllocationGraph allocation_graph(const AllocationResult& result, const AllocationRequest& request) {
  const Profiles& p = result.allocated.profiles;
  AllocationGraph graph;
  graph.g = std::make_unique<graphics::GraphicsState>();
  graphics::GraphicsState* g = graph.g.get();
  graphics::fill_unit_tables(*g);
  graphics::set_conservative_unit(*g, result.allocated.cons_code);
  g->plot_npoints = std::min(p.points, graphics::kPlotPoints);
  for (int r = 0; r <= graphics::kPlotRecords; ++r) {
    for (int i = 1; i <= g->plot_npoints; ++i) g->plot_data(r, i) = p.record[static_cast<std::size_t>(r)][static_cast<std::size_t>(i - 1)];
  }
  g->plot_title = records::fixed(result.allocated.title, 80);

  graph.obs = std::make_unique<graphics::MeasuredData>();
  // The measured data and standards of the deck drawn (those of the request for a single deck).
  const auto& measured = result.graph_measured ? result.graph_measured : request.measured;
  if (measured) *graph.obs = *measured;
  replace_do_standards(*graph.obs, result.graph_standards.empty() ? request.standards : result.graph_standards, p);

  graphics::GraphOverlays& overlays = graph.overlays;
  if (result.before.profiles.points == p.points) {
    graphics::OverlayCurve before;
    before.values = result.before.profiles.record[graphics::record::dissolved_oxygen];
    before.style = graphics::LineStyle::dashed;
    before.colour = graphics::rgb(90, 90, 90);
    before.caption = "DO before allocation";
    overlays.curves.push_back(std::move(before));
  }
  const BindingPoint& b = result.binding_with_mos;
  if (b.junction >= 1 && b.junction <= p.points) {
    graphics::OverlayPoint point;
    point.km = p.record[0][static_cast<std::size_t>(b.junction - 1)];
    point.value = b.do_value;
    point.colour = graphics::rgb(0, 0, 0);
    point.caption = point_caption(b);
    overlays.points.push_back(std::move(point));
  }
  graph.options.dateflag = false;  // the graph shows an analysis, not one dated run
  graph.options.datafile = result.path;
  return graph;
}

void draw_allocation(const AllocationResult& result, const AllocationRequest& request, graphics::DrawingSurface& surface) {
  const AllocationGraph graph = allocation_graph(result, request);
  graphics::draw_graph(graphics::record::dissolved_oxygen, *graph.g, *graph.obs, graph.options, surface, graph.overlays);
}

}  // namespace halveron::engine
