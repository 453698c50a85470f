/*
 * Translates between the pixels of a drawn graph and river kilometres, and words what the graph
 * shows at one place. GeometryTap passes drawing calls on to another surface and keeps the world
 * window and the frame from them; the PlotGeometry it fills then tells whether a pixel lies on the
 * graph. A kilometre found that way goes to readout_text, which picks the nearest junction and
 * appends overlay and station values to one line.
 */
#include "shell/plot_readout.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "records/record.h"
#include "engine/files/csv_text.h"

namespace halveron::shell {

namespace {

// A junction at 16.09 km is reported as mile 10, since 16.09 / 1.609 = 10.
constexpr double kKmPerMile = 1.609;

// Point numbers start at 1, so point 1 is values[0]. A number outside the vector gives NaN instead
// of a read past its end, as an overlay may hold fewer values than the graph has points.
float at_point(const std::vector<float>& values, int i) {
  return i >= 1 && i <= static_cast<int>(values.size()) ? values[static_cast<std::size_t>(i - 1)]
                                                         : std::numeric_limits<float>::quiet_NaN();
}

}  // namespace

// Within a pixel of the frame counts: its ends are where the river's ends are drawn.
bool PlotGeometry::inside_frame(double x, double y) const {
  if (!valid) return false;
  // The size of one pixel in world units is the slack allowed around the frame. The corners may
  // come in either order, hence the min and max below.
  const double du = std::fabs(u_of(1) - u_of(0)), dv = std::fabs(v_of(1) - v_of(0));
  const double u = u_of(x), v = v_of(y);
  return u >= std::min(frame_u1, frame_u2) - du && u <= std::max(frame_u1, frame_u2) + du &&
         v >= std::min(frame_v1, frame_v2) - dv && v <= std::max(frame_v1, frame_v2) + dv;
}

GeometryTap::GeometryTap(graphics::DrawingSurface& inner) : inner_(inner) {
  geometry_.width = inner.pixel_width();
  geometry_.height = inner.pixel_height();
}

void GeometryTap::set_window(double u_left, double v_bottom, double u_right, double v_top) {
  inner_.set_window(u_left, v_bottom, u_right, v_top);
  geometry_.u_left = u_left, geometry_.v_bottom = v_bottom, geometry_.u_right = u_right, geometry_.v_top = v_top;
  // Both flags fall here, so that a frame from an earlier window is not combined with the new one.
  geometry_.valid = framed_ = false;
}

void GeometryTap::rectangle(double u1, double v1, double u2, double v2) {
  inner_.rectangle(u1, v1, u2, v2);
  if (framed_) return;
  framed_ = true;
  geometry_.frame_u1 = u1, geometry_.frame_v1 = v1, geometry_.frame_u2 = u2, geometry_.frame_v2 = v2;
  // A window without width or height stays invalid, because x_of divides by u_right - u_left.
  geometry_.valid = geometry_.u_right != geometry_.u_left && geometry_.v_top != geometry_.v_bottom;
}

std::string readout_text(const graphics::GraphicsState& g, int record, const graphics::MeasuredData& obs,
                         const graphics::GraphOverlays& overlays, double km, double tolerance_km) {
  const int n = std::min(g.plot_npoints, graphics::kPlotPoints);
  if (n < 1 || record < 0 || record > graphics::kPlotRecords) return {};
  int nearest = 1;
  // The strict comparison keeps the lower number on a tie: with junctions 1 and 2 at 10 and 8 km,
  // km 9 gives junction 1.
  for (int i = 2; i <= n; ++i)
    if (std::fabs(g.plot_data(0, i) - km) < std::fabs(g.plot_data(0, nearest) - km)) nearest = i;
  const double at_km = g.plot_data(0, nearest);
  std::string text = "Junction " + std::to_string(nearest) + "  mile " +
                     engine::significant_text(at_km / kKmPerMile, 4, "-") + "  km " +
                     engine::significant_text(at_km, 4, "-") + "  " +
                     std::string(records::trimmed(g.plot_label[static_cast<std::size_t>(record)])) + " " +
                     engine::significant_text(g.plot_data(record, nearest), 4, "-");
  for (const graphics::OverlayCurve& c : overlays.curves)
    if (!c.caption.empty())
      text += " | " + c.caption + " " + engine::significant_text(at_point(c.values, nearest), 4, "-");
  for (const graphics::OverlayBand& b : overlays.bands)
    if (!b.caption.empty())
      text += " | " + b.caption + " " + engine::significant_text(at_point(b.lower, nearest), 4, "-") + " to " +
              engine::significant_text(at_point(b.upper, nearest), 4, "-");
  if (record >= 1) {
    for (int k = 1; k <= std::min(obs.n_stations, graphics::kMaxStations); ++k) {
      // Stations are matched against the kilometre asked for, not against that of the nearest
      // junction.
      if (obs.meas_present(record, k) != 1 || std::fabs(obs.station_km[k] - km) > tolerance_km) continue;
      text += " | station " + std::string(records::trimmed(obs.station_label[k])) + ": min " +
              engine::significant_text(obs.meas_min(record, k), 4, "-") + " mean " +
              engine::significant_text(obs.meas_mean(record, k), 4, "-") + " max " +
              engine::significant_text(obs.meas_max(record, k), 4, "-");
    }
  }
  return text;
}

}  // namespace halveron::shell
