// The first half of the graph: scales, world window, frame, header texts, the value axes
// with their grid, the turned axis titles and the kilometre and mile axes.

#include <algorithm>
#include <array>
#include <cstdint>

#include "graphics/graph_frame.h"
#include "graphics/plot_records.h"
#include "records/record.h"

namespace halveron::graphics::render {

using records::layout;
using records::trimmed;
using records::write_internal;

namespace {

bool valid_unit(int unit) { return unit >= 1 && unit <= kUnits; }

int unit_of(const GraphicsState& g, int r) { return g.plot_unit[static_cast<std::size_t>(r)]; }

// Every profile of a record gets at least this axis, so low values still read as low.
float axis_floor(int r) {
  if (r == 1) return 49.0f;
  if (r >= 5 && r <= 7) return 9.0f;
  if ((r >= 8 && r <= 11) || r == 21) return 4.0f;
  return 0.0f;
}

float axis_top(float t) {
  static constexpr std::array<float, 19> kTops = {0.1f,  0.2f,  0.5f,   1.0f,   2.0f,    5.0f,    10.0f,
                                                  20.0f, 50.0f, 100.0f, 200.0f, 500.0f,  1000.0f, 2000.0f,
                                                  5000.0f, 10000.0f, 20000.0f, 50000.0f, 100000.0f};
  for (float top : kTops) {
    if (top > t) return top;
  }
  return 1000000.0f;
}

int distance_tick(float range) {
  int nt = 100;
  if (range < 500) nt = 50;
  if (range < 200) nt = 20;
  if (range < 100) nt = 10;
  if (range < 50) nt = 5;
  if (range < 20) nt = 2;
  if (range < 10) nt = 1;
  return nt;
}

float metric_step(float tm) {
  struct Step {
    float below, step;
  };
  static constexpr std::array<Step, 21> kSteps = {{
      {50000, 5000}, {20000, 2000}, {10000, 1000}, {5000, 500},      {2000, 200},      {1000, 100},
      {500, 50},     {200, 20},     {100, 10},     {50, 5},          {20, 2},          {10, 1},
      {5, 0.5f},     {2, 0.2f},     {1, 0.1f},     {0.5f, 0.05f},    {0.2f, 0.02f},    {0.1f, 0.01f},
      {0.05f, 0.005f}, {0.02f, 0.002f}, {0.01f, 0.001f},
  }};
  float step = 10000;
  for (const Step& s : kSteps) {
    if (tm < s.below) step = s.step;
  }
  return step;
}

// Truncation toward zero that saturates: a profile of enormous values must not make the
// conversion undefined. NaN gives 0.
std::int32_t trunc_int(float x) {
  if (!(x == x)) return 0;
  if (x >= 2147483520.0f) return 2147483647;
  if (x <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<std::int32_t>(x);
}

// More ticks than this along one axis cannot be told apart on any screen; such an axis,
// which only enormous values give, is drawn without its ticks rather than for ever.
constexpr std::int64_t kMaxTicks = 1000;

// The left label of value v and the title offset that goes with the axis top.
std::string left_label(float ytop, float v, int& offs) {
  if (ytop >= 1000) {
    offs = 60;
  } else if (ytop >= 100) {
    offs = 50;
  } else if (ytop >= 10) {
    offs = 43;
  } else if (ytop > 1) {
    offs = 50;
    return write_internal(layout("(F7.1)"), {v}, 7);
  } else {
    offs = 54;
    return write_internal(layout("(F7.2)"), {v}, 7);
  }
  return write_internal(layout("(I7)"), {trunc_int(v + 0.1f)}, 7);
}

std::string metric_label(float tm, float w) {
  if (tm >= 10) return write_internal(layout("(I7)"), {trunc_int(w + 0.1f)}, 7);
  if (tm <= 0.01f) return write_internal(layout("(F7.3)"), {w}, 7);
  if (tm <= 1) return write_internal(layout("(F7.2)"), {w}, 7);
  return write_internal(layout("(F7.1)"), {w}, 7);
}

void header_line(const GraphFrame& f, const GraphOptions& opt, graphics::DrawingSurface& s) {
  std::string head(200, ' ');
  auto append = [&head](const std::string& piece) { head = records::fixed(std::string(trimmed(head)) + piece, 200); };
  if (opt.titlflag) append(std::string(" ").append(records::fixed(opt.version, 80)));
  if (opt.dateflag) {
    std::string stamp = records::fixed(opt.runstamp, 16);
    append(std::string("  Run at ").append(stamp, 0, 5).append(" on ").append(stamp, 6, 10));
  }
  if (opt.fileflag) append(std::string("  File ").append(trimmed(opt.datafile)));
  if (opt.titlflag || opt.dateflag || opt.fileflag) text_at(s, -f.xmax, f.ytop + f.dy(90), left_trimmed(head));
}

void extremes(const GraphFrame& f, float lo, float hi, double height, graphics::DrawingSurface& s) {
  text_at(s, -f.xmax + f.dx(800), f.ytop + f.dy(height), write_internal(layout("('max=',F10.2)"), {hi}, 40));
  text_at(s, -f.xmax + f.dx(650), f.ytop + f.dy(height), write_internal(layout("('min=',F10.2)"), {lo}, 40));
}

void title_and_extremes(const GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s) {
  text_at(s, -f.xmax, f.ytop + f.dy(60), in.g.plot_title);
  extremes(f, f.ymin, f.ymax, 75, s);
  for (int c = 1; c <= f.curves; ++c) {
    float lo = 1.0e7f, hi = 0.0f;
    for (int i = 1; i <= f.n; ++i) {
      lo = std::min(lo, in.g.sens_curve(f.r, i, c));
      hi = std::max(hi, in.g.sens_curve(f.r, i, c));
    }
    extremes(f, lo, hi, c == 1 ? 45 : 60, s);
  }
}

void left_axis(GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s) {
  s.set_font(kFace, 17, true);
  int unit = unit_of(in.g, f.r);
  for (int k = 0; k <= 10; ++k) {
    float v = static_cast<float>(k) * 0.1f * f.ytop;
    if (k > 0 && k < 10) {
      s.set_rgb_colour(graphics::rgb(192, 192, 192));
      line(s, -f.xmax, v, -f.xmin, v);
    }
    std::string label = left_label(f.ytop, v, f.offs);
    s.set_rgb_colour(0);
    s.move_to(-f.xmax - f.dx(64), v + f.dy(8));
    s.draw_text(label);
    // Without a metric scale on the right, the values are repeated there.
    if (unit > kLargestMetricUnit) text_at(s, -f.xmin + f.dx(4), v + f.dy(8), left_trimmed(label));
  }
}

void metric_axis(const GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s) {
  int unit = unit_of(in.g, f.r);
  if (!valid_unit(unit) || unit > kLargestMetricUnit) return;
  float factor = in.g.unit_factor[unit];
  if (!(factor > 0.0f)) return;
  float tm = f.ytop * factor;
  float step = metric_step(tm);
  std::int32_t nm = trunc_int(tm / step);
  if (nm > kMaxTicks) return;
  for (std::int32_t k = 0; k <= nm; ++k) {
    float w = static_cast<float>(k) * step;
    float v = w / factor;
    if (k > 0 && k < 10) line(s, -f.xmin, v, -f.xmin - f.dx(10), v);
    text_at(s, -f.xmin + f.dx(4), v + f.dy(8), left_trimmed(metric_label(tm, w)));
  }
}

std::string axis_title(int r, int system) {
  std::string title = records::fixed(heading(r, system == 2), 40);
  CTR40(title);
  return title;
}

void axis_titles(const GraphFrame& f, graphics::DrawingSurface& s) {
  s.set_font(kFace, 17, true);
  s.set_text_rotation(900);
  text_at(s, -f.xmax - f.dx(f.offs), f.ytop - f.dy(450), axis_title(f.r, 1));
  text_at(s, -f.xmin + f.dx(43), f.ytop - f.dy(450), axis_title(f.r, 2));
  s.set_text_rotation(0);
}

std::string end_value(float x) {
  return x >= 1000 ? write_internal(layout("(F6.1)"), {x}, 6) : write_internal(layout("(F5.1)"), {x}, 5);
}

void kilometre_axis(const GraphFrame& f, graphics::DrawingSurface& s) {
  s.set_font(kFace, 17, true);
  s.set_rgb_colour(0);
  int nt = distance_tick(f.range);
  std::int32_t last = trunc_int(f.xmax / static_cast<float>(nt));
  std::int32_t first = trunc_int(f.xmin / static_cast<float>(nt) + 1.0f);
  const std::int64_t lowest = std::int64_t{last} - first > kMaxTicks ? std::int64_t{last} + 1 : first;
  for (std::int64_t k = last; k >= lowest; --k) {
    float d = static_cast<float>(k * nt);
    line(s, -d, 0.0, -d, f.dy(10));
    s.move_to(-d - f.dx(25), -f.dy(5));
    s.draw_text(write_internal(layout("(I4)"), {trunc_int(d + 0.01f)}, 7));
  }
  text_at(s, -f.xmax - f.dx(25), -f.dy(15), end_value(f.xmax));
  text_at(s, -f.xmin - f.dx(25), -f.dy(15), end_value(f.xmin));
  text_at(s, -f.xmax + f.dx(400), -f.dy(20), "River Kilometers");
}

void mile_axis(const GraphFrame& f, graphics::DrawingSurface& s) {
  s.set_font(kFace, 17, true);
  s.set_rgb_colour(0);
  float xmax_mi = f.xmax / kKmPerMile, xmin_mi = f.xmin / kKmPerMile;
  text_at(s, -f.xmax - f.dx(25), f.ytop + f.dy(25), end_value(xmax_mi));
  text_at(s, -f.xmin - f.dx(25), f.ytop + f.dy(25), end_value(xmin_mi));
  int ntm = distance_tick(f.range / kKmPerMile);
  std::int32_t last = trunc_int(xmax_mi / static_cast<float>(ntm));
  std::int32_t first = trunc_int(xmin_mi / static_cast<float>(ntm) + 1.0f);
  const std::int64_t lowest = std::int64_t{last} - first > kMaxTicks ? std::int64_t{last} + 1 : first;
  for (std::int64_t k = last; k >= lowest; --k) {
    std::int32_t m = trunc_int(static_cast<float>(k * ntm));
    float d = static_cast<float>(m) * kKmPerMile;
    line(s, -d, f.ytop, -d, f.ytop - f.dy(10));
    s.move_to(-d - f.dx(25), f.ytop + f.dy(15));
    s.draw_text(write_internal(layout("(I4)"), {m}, 4));
  }
  text_at(s, -f.xmax + f.dx(400), f.ytop + f.dy(30), "River Miles");
}

}  // namespace

GraphFrame frame_for(int r, const Inputs& in, int view_width, int view_height) {
  const GraphicsState& g = in.g;
  GraphFrame f;
  f.r = std::clamp(r, 0, kPlotRecords);
  f.n = std::clamp(g.plot_npoints, 0, kPlotPoints);
  f.curves = in.opt.sensflag ? std::clamp(in.opt.sens_curves, 1, kCurves) : 0;
  float floor = axis_floor(f.r);
  for (int i = 1; i <= f.n; ++i) {
    float y = g.plot_data(f.r, i);
    f.ymin = std::min(f.ymin, y);
    f.ymax = std::max(f.ymax, y);
    f.topv = std::max({f.topv, y, floor});
    for (int c = 1; c <= f.curves; ++c) f.topv = std::max(f.topv, g.sens_curve(f.r, i, c));
  }
  if (f.r >= 1) {
    for (int k = 1; k <= std::min(in.obs.n_stations, kMaxStations); ++k) {
      f.topv = std::max({f.topv, in.obs.meas_max(f.r, k), in.obs.meas_mean(f.r, k)});
    }
  }
  f.topv = std::max(f.topv, overlay_top(in.over, f.n));
  int unit = unit_of(g, f.r);
  float t = f.topv * (valid_unit(unit) ? g.unit_scale[unit] : 1.0f);
  f.ytop = axis_top(t);
  for (int i = 1; i <= f.n; ++i) {
    f.xmin = std::min(f.xmin, g.plot_data(0, i));
    f.xmax = std::max(f.xmax, g.plot_data(0, i));
  }
  f.range = f.xmax - f.xmin;
  f.px = 1.16f * f.range / static_cast<float>(std::max(view_width, 1));
  f.py = 1.36f * f.ytop / static_cast<float>(std::max(view_height, 1));
  return f;
}

void draw_frame_and_axes(GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s) {
  float h = f.ytop;
  s.clear();
  s.set_window(-(f.xmax + 0.07f * f.range), -0.2f * h, -(f.xmin - 0.09f * f.range), f.ytop + 0.16f * h);
  s.set_palette_colour(0);
  s.rectangle(-f.xmax, f.ytop, -f.xmin, 0.0);
  s.initialise_fonts();
  s.set_rgb_colour(0);
  s.set_font(kFace, 17, false);
  double cell = s.font_cell_height();
  f.scale = cell > 0 ? cell / 17.0 : 1.0;

  header_line(f, in.opt, s);
  title_and_extremes(f, in, s);
  left_axis(f, in, s);
  metric_axis(f, in, s);
  axis_titles(f, s);
  kilometre_axis(f, s);
  mile_axis(f, s);
}

}  // namespace halveron::graphics::render
