// The second half of the graph, in drawing order (later lies on top): overlay bands,
// saturation curve, sensitivity curves with their legend, predicted profile, overlay curves,
// standards, segment boundaries, markers, measured data, overlay points and their legend.

#include <algorithm>
#include <optional>

#include "graphics/clipped_surface.h"

#include "graphics/graph_frame.h"
#include "graphics/plot_records.h"
#include "records/record.h"

namespace halveron::graphics::render {

using records::layout;

namespace {

// Draws y(1..N) as separate segments; a segment to a point whose temperature is not above
// zero is left out, and `keep(i)` may leave out more. Joined segments share one move. A
// channel quantity (flow, geometry) holds at point i the value of the channel from junction i
// up to junction i + 1: it is drawn level along that channel and steps at the junctions, so
// the step of an inflow stands at its junction as the report's channel table has it.
template <typename Y, typename T, typename Keep>
void profile(const GraphFrame& f, const GraphicsState& g, const Y& y, const T& temperature, const Keep& keep, graphics::DrawingSurface& s) {
  const bool steps = f.r >= 1 && plot_record_row(f.r).place == RecordPlace::channel;
  bool joined = false;
  for (int i = 1; i < f.n; ++i) {
    bool drawn = temperature(i + 1) > 0.0f && keep(i);
    if (f.r == record::temperature) drawn = drawn && y(i) > 0.0f && y(i + 1) > 0.0f;
    if (!drawn) {
      joined = false;
      continue;
    }
    if (!joined) s.move_to(-g.plot_data(0, i), y(i));
    if (steps) s.line_to(-g.plot_data(0, i + 1), y(i));
    s.line_to(-g.plot_data(0, i + 1), y(i + 1));
    joined = true;
  }
}

void saturation(const GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s) {
  if (!in.opt.dsatflag) return;
  s.set_rgb_colour(colour_named(in.opt.dsatcolr));
  if (f.r != record::dissolved_oxygen) return;
  const GraphicsState& g = in.g;
  const int sat = record::do_saturation;
  profile(
      f, g, [&](int i) { return g.plot_data(sat, i); }, [&](int i) { return g.plot_data(record::temperature, i); },
      [&](int i) { return g.plot_data(sat, i) > 0.0f && g.plot_data(sat, i + 1) > 0.0f; }, s);
}

}  // namespace

std::string legend_caption(float value, const std::string& code) {
  std::string text = render::left_trimmed(
      records::write_internal(layout("(F6.0,1X,A8)"), {value, std::string_view(records::fixed(code, 8))}, 40));
  return records::fixed(std::string(value < 0.0f ? " " : " +").append(text), 40);
}

namespace {

// A legend entry in the row the layout gave it: a short line, the caption right of it.
void legend(const GraphFrame& f, int row, graphics::Rgb colour, const std::string& caption, graphics::DrawingSurface& s) {
  const GraphFrame::Row& at = f.rows[static_cast<std::size_t>(row)];
  const double sc = f.scale;
  s.set_rgb_colour(colour);
  line(s, f.u_of_px(500 * sc + at.shift), f.v_of_px(at.top + 9 * sc), f.u_of_px(450 * sc + at.shift),
       f.v_of_px(at.top + 9 * sc));
  s.set_rgb_colour(0);
  s.move_to(f.u_of_px(500 * sc + at.shift), f.v_of_px(at.top));
  s.draw_text(records::trimmed(caption));
}

void sensitivity(const GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s) {
  if (f.curves == 0) return;
  const GraphicsState& g = in.g;
  static constexpr graphics::Rgb kCurveColour[2] = {graphics::rgb(0, 0, 255), graphics::rgb(0, 255, 0)};
  for (int c = 1; c <= f.curves; ++c) {
    s.set_rgb_colour(kCurveColour[c - 1]);
    profile(
        f, g, [&](int i) { return g.sens_curve(f.r, i, c); },
        [&](int i) { return g.sens_curve(record::temperature, i, c); }, [](int) { return true; }, s);
    legend(f, c, kCurveColour[c - 1], legend_caption(g.curve_value[c], in.opt.parcode), s);
  }
  legend(f, 0, colour_named(in.opt.predcolr), "  Base Model", s);
}

void predicted(const GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s) {
  const GraphicsState& g = in.g;
  s.set_rgb_colour(colour_named(in.opt.predcolr));
  profile(
      f, g, [&](int i) { return g.plot_data(f.r, i); }, [&](int i) { return g.plot_data(record::temperature, i); },
      [](int) { return true; }, s);
}

// Consecutive standards of the record form one stepped line, cut at the frame.
void standards(const GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s) {
  if (!in.opt.stndflag) return;
  const MeasuredData& obs = in.obs;
  s.set_rgb_colour(colour_named(in.opt.stndcolr));
  bool started = false;
  double end_u = 0, end_v = 0;
  for (int k = 1; k <= std::min(obs.n_standards, kMaxStandards); ++k) {
    if (!(obs.std_km_lower[k] < f.xmax) || obs.std_record[k] != f.r) continue;
    double u1 = -std::min(obs.std_km_upper[k], f.xmax);
    double u2 = -std::max(obs.std_km_lower[k], f.xmin);
    double v = obs.std_value[k];
    if (started) line(s, end_u, end_v, u1, v);
    line(s, u1, v, u2, v);
    started = true;
    end_u = u2;
    end_v = v;
  }
}

// A text of the measured data where it is clear of every text drawn before; otherwise it is
// left out (the point, range or line it names stays).
void caption_at(const GraphFrame& f, TextLayout& texts, double u, double v, std::string_view caption, bool turned,
                graphics::DrawingSurface& s) {
  const Anchor at{(u + f.xmax) / f.px, (f.ytop - v) / f.py};
  if (texts.place(records::trimmed(caption), {at}, turned)) text_at(s, u, v, caption);
}

// Labels kept clear: the first of the places `candidates` (pixels from the frame's top-left
// corner, its own place first) where the text is clear of the texts and the curves.
void caption_near(const GraphFrame& f, TextLayout& texts, const std::vector<Anchor>& candidates, std::string_view caption,
                  bool turned, graphics::DrawingSurface& s) {
  if (const std::optional<Anchor> at = texts.place(records::trimmed(caption), candidates, turned))
    text_at(s, f.u_of_px(at->x), f.v_of_px(at->y), caption);
}

// A turned label of `ink` pixels and a cell `h` high beside a vertical line at x: on its left
// or right, clear of the line, at heights alternating about its own.
std::vector<Anchor> beside_line(const GraphFrame& f, double x, double y, double ink, double h) {
  std::vector<Anchor> out;
  const double low = ink + 2, high = f.frame_height - 2;
  for (int k = 0; k <= 24; ++k) {
    const double step = 25 * f.scale * ((k + 1) / 2) * (k % 2 == 1 ? -1 : 1);
    const double at = y + step;
    if (at < low || at > high) continue;
    out.push_back({x - h - 2, at});
    out.push_back({x + 2, at});
  }
  return out;
}

// A vertical line across the frame with a turned caption, for boundaries and markers.
void upright(const GraphFrame& f, const Inputs& in, float d, std::string_view caption, TextLayout& texts,
             graphics::DrawingSurface& s) {
  if (!(d > f.xmin && d < f.xmax)) return;
  line(s, -d, f.ytop, -d, f.ybottom);
  s.set_font(kFace, 10, false);
  s.set_text_rotation(900);
  // 350 pixels down, or just above the bottom of a frame lower than that.
  const double y = std::min(350 * f.scale, f.frame_height - 2);
  if (in.opt.clear_labels) {
    const double ink = s.text_width(records::trimmed(left_trimmed(caption)));
    caption_near(f, texts, beside_line(f, (f.xmax - d) / f.px, y, ink, s.font_cell_height()), caption, true, s);
  } else {
    caption_at(f, texts, -d - f.dx(10), f.v_of_px(y), caption, true, s);
  }
  s.set_text_rotation(0);
}

// A station's label: above its range or point, higher, below it, or to either side.
std::vector<Anchor> around_station(const GraphFrame& f, double x, double y_top, double y_bottom, double width) {
  std::vector<Anchor> out;
  const double sc = f.scale, h = 17 * sc;
  for (int k = 0; k <= 10; ++k) out.push_back({x - 12 * sc, y_top - 14 * sc - 4 * sc * k});
  for (int k = 0; k <= 6; ++k) out.push_back({x - 12 * sc, y_bottom + 4 * sc + 4 * sc * k});
  for (double y : {(y_top + y_bottom) / 2 - h / 2, y_top - h / 2, y_bottom - h / 2}) {
    out.push_back({x + 6 * sc, y});
    out.push_back({x - 6 * sc - width, y});
  }
  return out;
}

void station_caption(const GraphFrame& f, const Inputs& in, TextLayout& texts, float d, float top, float bottom,
                     double up, std::string_view caption, graphics::DrawingSurface& s) {
  if (!in.opt.clear_labels) {
    caption_at(f, texts, -d - f.dx(12), top + f.dy(up), caption, false, s);
    return;
  }
  const double x = (f.xmax - d) / f.px;
  const double width = s.text_width(records::trimmed(left_trimmed(caption)));
  caption_near(f, texts, around_station(f, x, (f.ytop - top) / f.py, (f.ytop - bottom) / f.py, width), caption, false, s);
}

void boundaries_and_markers(const GraphFrame& f, const Inputs& in, TextLayout& texts, graphics::DrawingSurface& s) {
  const MeasuredData& obs = in.obs;
  if (in.opt.sgmtflag) {
    s.set_rgb_colour(colour_named(in.opt.sgmtcolr));
    for (int k = 1; k <= std::min(obs.n_boundaries, kMaxBoundaries); ++k) {
      upright(f, in, obs.boundary_km[k], "Segment Boundary", texts, s);
    }
  }
  if (in.opt.markflag) {
    s.set_rgb_colour(colour_named(in.opt.markcolr));
    for (int k = 1; k <= std::min(obs.n_markers, kMaxMarkers); ++k) upright(f, in, obs.marker_km[k], obs.marker_label[k], texts, s);
  }
}

void measured(const GraphFrame& f, const Inputs& in, TextLayout& texts, graphics::DrawingSurface& s) {
  if (!in.opt.overflag || f.r < 1) return;
  const MeasuredData& obs = in.obs;
  const GraphOptions& opt = in.opt;
  int n = std::min(obs.n_stations, kMaxStations);
  s.set_font(kFace, 17, false);
  graphics::Rgb colour = colour_named(opt.meascolr);
  s.set_rgb_colour(colour);
  bool ranged[kMaxStations + 1] = {};
  for (int k = 1; k <= n; ++k) {
    float d = obs.station_km[k], lo = obs.meas_min(f.r, k), hi = obs.meas_max(f.r, k);
    if (!(d >= f.xmin) || obs.meas_present(f.r, k) == 0 || !(lo > 0.0f || hi > 0.0f)) continue;
    ranged[k] = true;
    line(s, -d, lo, -d, hi);
    if (opt.lablflag && f.shows(std::max(lo, hi)))
      station_caption(f, in, texts, d, std::max(lo, hi), std::min(lo, hi), 14, obs.station_label[k], s);
    if (opt.cbarflag) {
      line(s, -d + f.dx(4), lo, -d - f.dx(4), lo);
      line(s, -d + f.dx(4), hi, -d - f.dx(4), hi);
    }
  }
  s.set_rgb_colour(colour);
  for (int k = 1; k <= n; ++k) {
    float d = obs.station_km[k], m = obs.meas_mean(f.r, k);
    if (!(m >= obs.meas_min(f.r, k)) || !(d >= f.xmin) || obs.meas_present(f.r, k) == 0) continue;
    s.filled_ellipse(-d + f.dx(3), m + f.dy(3), -d - f.dx(3), m - f.dy(3));
    if (opt.lablflag && !ranged[k] && f.shows(m)) station_caption(f, in, texts, d, m, m - f.dy(3), 17, obs.station_label[k], s);
  }
}

}  // namespace

void draw_curves_and_overlays(const GraphFrame& f, const Inputs& in, graphics::DrawingSurface& surface) {
  std::optional<ClippedSurface> clipped;
  if (f.clipped) clipped.emplace(surface, -f.xmax, f.ybottom, -f.xmin, f.ytop);
  graphics::DrawingSurface& s = clipped ? static_cast<graphics::DrawingSurface&>(*clipped) : surface;
  draw_overlay_bands(f, in, s);
  saturation(f, in, s);
  sensitivity(f, in, s);
  predicted(f, in, s);
  draw_overlay_curves(f, in, s);
  standards(f, in, s);
  TextLayout texts(s, {-f.margin_left, -f.margin_top, f.frame_width + f.margin_right, f.frame_height + f.margin_bottom});
  for (const Box& b : f.text_boxes) texts.reserve(b);
  const GraphOptions& opt = in.opt;
  const Ink ink = opt.legend || opt.clear_labels ? ink_boxes(f, in) : Ink{};
  SeriesLegend legend;
  if (opt.legend) {
    legend = plan_series_legend(f, in, s, ink);
    if (legend.shown) texts.reserve(legend.box);
  }
  // The marked points' captions first, clear of the curves: the other labels make way for them.
  std::vector<Anchor> captions;
  if (opt.clear_labels) {
    for (const Box& b : ink.curves) texts.reserve(b);
    captions = place_point_captions(f, in, texts, s);
    for (const Box& b : ink.uprights) texts.reserve(b);
  }
  boundaries_and_markers(f, in, texts, s);
  measured(f, in, texts, s);
  draw_overlay_points(f, in, captions, s);
  if (opt.legend) draw_series_legend(f, legend, surface);
  else draw_overlay_legend(f, in, s);
}

}  // namespace halveron::graphics::render
