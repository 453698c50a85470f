/*
 * Cuts one reach out of a river's graph by copying a run of neighbouring junctions into a fresh
 * graphics state, which the renderer then draws as if it were a whole graph. The junctions are
 * chosen by distance first; the overlay curves and bands follow from their index range, and the
 * measured data and overlay points from the distances of the two end junctions. Junctions and
 * measured entries are counted from 1. Without a reach the renderer gets the caller's data
 * directly.
 */
#include "shell/plot_zoom.h"

#include <algorithm>
#include <cmath>

namespace halveron::shell {

namespace {

// Points first..last (1-based) of a profile of the graph's points.
std::vector<float> part(const std::vector<float>& values, int first, int last) {
  // A profile with fewer points than the reach yields only those it has; first must be at least 1,
  // since i - 1 is the index.
  std::vector<float> out;
  for (int i = first; i <= last && i <= static_cast<int>(values.size()); ++i) out.push_back(values[static_cast<std::size_t>(i - 1)]);
  return out;
}

void slice_measured(const graphics::MeasuredData& in, double low, double high, graphics::MeasuredData& out) {
  const auto inside = [&](float km) { return km >= low && km <= high; };
  out = graphics::MeasuredData();
  for (int k = 1; k <= std::min(in.n_stations, graphics::kMaxStations); ++k) {
    if (!inside(in.station_km[k])) continue;
    // Counting up before storing packs the kept stations from 1 without gaps: if only stations 3
    // and 5 lie inside, they become 1 and 2.
    const int n = ++out.n_stations;
    out.station_km[n] = in.station_km[k];
    out.station_label[n] = in.station_label[k];
    for (int r = 1; r <= graphics::kPlotRecords; ++r) {
      out.meas_present(r, n) = in.meas_present(r, k);
      out.meas_min(r, n) = in.meas_min(r, k);
      out.meas_mean(r, n) = in.meas_mean(r, k);
      out.meas_max(r, n) = in.meas_max(r, k);
    }
  }
  for (int k = 1; k <= std::min(in.n_standards, graphics::kMaxStandards); ++k) {
    // The two ends may come in either order. A standard from km 40 to 10 on a reach of 20 to 30 is
    // kept as 30 to 20, and one that merely touches a limit is kept too.
    const float hi = std::max(in.std_km_upper[k], in.std_km_lower[k]), lo = std::min(in.std_km_upper[k], in.std_km_lower[k]);
    if (hi < low || lo > high) continue;
    const int n = ++out.n_standards;
    out.std_record[n] = in.std_record[k];
    out.std_value[n] = in.std_value[k];
    out.std_km_upper[n] = static_cast<float>(std::min<double>(hi, high));
    out.std_km_lower[n] = static_cast<float>(std::max<double>(lo, low));
  }
  for (int k = 1; k <= std::min(in.n_markers, graphics::kMaxMarkers); ++k) {
    if (!inside(in.marker_km[k])) continue;
    const int n = ++out.n_markers;
    out.marker_km[n] = in.marker_km[k];
    out.marker_label[n] = in.marker_label[k];
  }
  for (int k = 1; k <= std::min(in.n_boundaries, graphics::kMaxBoundaries); ++k) {
    if (inside(in.boundary_km[k])) out.boundary_km[++out.n_boundaries] = in.boundary_km[k];
  }
  out.par_count = in.par_count;
}

}  // namespace

bool slice_reach(const graphics::GraphicsState& g, const graphics::MeasuredData& obs,
                 const graphics::GraphOverlays& overlays, double km_low, double km_high, ReachSlice& out) {
  const int n = std::min(g.plot_npoints, graphics::kPlotPoints);
  if (n < 2) return false;
  if (km_low > km_high) std::swap(km_low, km_high);
  int first = 0, last = 0;
  for (int i = 1; i <= n; ++i) {
    const double km = g.plot_data(0, i);
    if (km < km_low || km > km_high) continue;
    if (first == 0) first = i;
    last = i;
  }
  if (last - first < 1) {  // fewer than two inside: the two nearest the middle
    const double middle = (km_low + km_high) / 2;
    int nearest = 1;
    for (int i = 2; i <= n; ++i)
      if (std::fabs(g.plot_data(0, i) - middle) < std::fabs(g.plot_data(0, nearest) - middle)) nearest = i;
    // Keeps the pair inside 1..n even when the last junction is the nearest. With junctions at 0,
    // 10, 20 and 30 km and limits 12 and 14, the middle is 13, the nearest is junction 2, and the
    // reach becomes 10 to 20 km.
    first = std::max(1, std::min(nearest, n - 1));
    last = first + 1;
  }
  out.g = std::make_unique<graphics::GraphicsState>(g);
  out.g->plot_npoints = last - first + 1;
  for (int r = 0; r <= graphics::kPlotRecords; ++r) {
    for (int i = first; i <= last; ++i) {
      out.g->plot_data(r, i - first + 1) = g.plot_data(r, i);
      if (r >= 1)
        for (int c = 1; c <= graphics::kCurves; ++c) out.g->sens_curve(r, i - first + 1, c) = g.sens_curve(r, i, c);
    }
  }
  // From here the limits are those of the end junctions, not the ones asked for; min and max allow
  // distances that fall as the index rises. With junctions every 10 km, asking for 5 to 25 gives
  // 10 to 20, so a station at 7 km is dropped.
  const double low = std::min(g.plot_data(0, first), g.plot_data(0, last));
  const double high = std::max(g.plot_data(0, first), g.plot_data(0, last));
  slice_measured(obs, low, high, out.obs);
  out.overlays = {};
  for (const graphics::OverlayBand& b : overlays.bands)
    out.overlays.bands.push_back({part(b.lower, first, last), part(b.upper, first, last), b.colour, b.caption});
  for (const graphics::OverlayCurve& c : overlays.curves)
    out.overlays.curves.push_back({part(c.values, first, last), c.colour, c.style, c.caption});
  for (const graphics::OverlayPoint& p : overlays.points)
    if (p.km >= low && p.km <= high) out.overlays.points.push_back(p);
  return true;
}

void draw_view(graphics::DrawingSurface& surface, int plotpar, const GraphView& view, const graphics::GraphicsState& g,
               const graphics::MeasuredData& obs, graphics::GraphOptions options, const graphics::GraphOverlays& overlays) {
  options.value_axis = view.axis;
  options.value_low = view.low;
  options.value_high = view.high;
  if (!view.km) {
    graphics::draw_graph(plotpar, g, obs, options, surface, overlays);
    return;
  }
  ReachSlice reach;
  if (slice_reach(g, obs, overlays, view.km->first, view.km->second, reach))
    graphics::draw_graph(plotpar, *reach.g, reach.obs, options, surface, reach.overlays);
}

}  // namespace halveron::shell
