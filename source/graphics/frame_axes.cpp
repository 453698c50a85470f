// The first half of the graph: scales, world window, frame, header texts, the value axes
// with their grid, the turned axis titles and the kilometre and mile axes.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "graphics/display_text.h"
#include "graphics/graph_frame.h"
#include "graphics/text_layout.h"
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

std::string header_text(const GraphOptions& opt) {
  std::string head(200, ' ');
  auto append = [&head](const std::string& piece) { head = records::fixed(std::string(trimmed(head)) + piece, 200); };
  if (opt.titlflag) append(std::string(" ").append(records::fixed(opt.version, 80)));
  if (opt.dateflag) {
    std::string stamp = records::fixed(opt.runstamp, 16);
    append(std::string("  Run at ").append(stamp, 0, 5).append(" on ").append(stamp, 6, 10));
  }
  if (opt.fileflag) append(std::string("  File ").append(trimmed(opt.datafile)));
  if (!(opt.titlflag || opt.dateflag || opt.fileflag)) return std::string();
  return display_text(trimmed(left_trimmed(head)));
}

std::string extreme_text(const char* layout_text, float value) {
  return std::string(trimmed(write_internal(layout(layout_text), {value}, 40)));
}

// Smallest and largest value of sensitivity curve c.
std::pair<float, float> curve_extremes(const GraphFrame& f, const GraphicsState& g, int c) {
  float lo = 1.0e7f, hi = 0.0f;
  for (int i = 1; i <= f.n; ++i) {
    lo = std::min(lo, g.sens_curve(f.r, i, c));
    hi = std::max(hi, g.sens_curve(f.r, i, c));
  }
  return {lo, hi};
}

std::string end_value(float x) {
  return x >= 1000 ? write_internal(layout("(F6.1)"), {x}, 6) : write_internal(layout("(F5.1)"), {x}, 5);
}

// ---- where the texts go ----

constexpr double kGap = 0;  // pixels kept between a turned axis title and its labels (touching is clear)
// Pixels kept between the texts and the window's edges when the margins are only what the
// texts need; none in the printed graph, whose proportions leave more.
double tight_pad(const GraphOptions& opt) { return opt.tight_margins ? 4.0 : 0.0; }

// A tick of a distance axis: where it stands (km) and its label.
struct Tick {
  float km;
  std::string label;
};

std::vector<Tick> kilometre_ticks(const GraphFrame& f) {
  std::vector<Tick> ticks;
  int nt = distance_tick(f.range);
  std::int32_t last = trunc_int(f.xmax / static_cast<float>(nt));
  std::int32_t first = trunc_int(f.xmin / static_cast<float>(nt) + 1.0f);
  const std::int64_t lowest = std::int64_t{last} - first > kMaxTicks ? std::int64_t{last} + 1 : first;
  for (std::int64_t k = last; k >= lowest; --k) {
    float d = static_cast<float>(k * nt);
    ticks.push_back({d, write_internal(layout("(I4)"), {trunc_int(d + 0.01f)}, 7)});
  }
  return ticks;
}

std::vector<Tick> mile_ticks(const GraphFrame& f) {
  std::vector<Tick> ticks;
  float xmax_mi = f.xmax / kKmPerMile, xmin_mi = f.xmin / kKmPerMile;
  int ntm = distance_tick(f.range / kKmPerMile);
  std::int32_t last = trunc_int(xmax_mi / static_cast<float>(ntm));
  std::int32_t first = trunc_int(xmin_mi / static_cast<float>(ntm) + 1.0f);
  const std::int64_t lowest = std::int64_t{last} - first > kMaxTicks ? std::int64_t{last} + 1 : first;
  for (std::int64_t k = last; k >= lowest; --k) {
    std::int32_t m = trunc_int(static_cast<float>(k * ntm));
    ticks.push_back({static_cast<float>(m) * kKmPerMile, write_internal(layout("(I4)"), {m}, 4)});
  }
  return ticks;
}

// The printed graph's value ticks: eleven on the left from 0 to the top, a grid line at each
// but the ends; on the right the metric scale's own steps from 0, a tick at the first nine.
void axis_ticks_from_zero(GraphFrame& f, const GraphicsState& g) {
  f.left_ticks.clear();
  for (int k = 0; k <= 10; ++k) {
    const float v = static_cast<float>(k) * 0.1f * f.ytop;
    f.left_ticks.push_back({v, left_label(f.ytop, v, f.offs), k > 0 && k < 10});
  }
  f.metric_ticks.clear();
  int unit = unit_of(g, f.r);
  if (!valid_unit(unit) || unit > kLargestMetricUnit) return;
  const float factor = g.unit_factor[unit];
  if (!(factor > 0.0f)) return;
  const float tm = f.ytop * factor, step = metric_step(tm);
  const std::int32_t count = trunc_int(tm / step);
  if (count > kMaxTicks) return;
  for (std::int32_t k = 0; k <= count; ++k) {
    const float w = static_cast<float>(k) * step;
    f.metric_ticks.push_back({w / factor, left_trimmed(metric_label(tm, w)), k > 0 && k < 10});
  }
}

// The labels of the value axes, bottom to top.
std::vector<std::string> left_labels(const GraphFrame& f) {
  std::vector<std::string> labels;
  for (const GraphFrame::ValueTick& t : f.left_ticks) labels.push_back(t.label);
  return labels;
}

// The texts right of the frame: metric labels, or the left labels repeated.
std::vector<std::string> right_labels(const GraphFrame& f, const GraphicsState& g) {
  std::vector<std::string> out;
  if (unit_of(g, f.r) > kLargestMetricUnit) {
    for (const std::string& l : left_labels(f)) out.push_back(left_trimmed(l));
    return out;
  }
  for (const GraphFrame::ValueTick& t : f.metric_ticks) out.push_back(t.label);
  return out;
}

double widest(const graphics::DrawingSurface& s, const std::vector<std::string>& texts) {
  double w = 0;
  for (const std::string& t : texts) w = std::max(w, s.text_width(trimmed(left_trimmed(t))));
  return w;
}

// Pixel position of distance d (km) from the frame's left edge.
double x_of(const GraphFrame& f, double d) { return (f.xmax - d) / f.px; }

// Left and right margins: the labels, the end values and the turned titles beside them, or
// the original proportions of the window where those are wider.
void side_margins(GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s, int width) {
  const double sc = f.scale;
  s.set_font(kFace, 17, true);
  const double h = s.font_cell_height();
  const std::vector<std::string> left = left_labels(f);
  f.label_right = -64 * sc + s.text_width(left.front());
  f.label_left = f.label_right - widest(s, left);
  double end_left = 0, end_right = 0;
  for (float d : {f.xmax, f.xmax / kKmPerMile}) {
    const std::string e = end_value(d);
    end_left = std::min(end_left, -25 * sc + s.text_width(e.substr(0, e.find_first_not_of(' '))));
  }
  for (float d : {f.xmin, f.xmin / kKmPerMile}) end_right = std::max(end_right, -25 * sc + s.text_width(end_value(d)));
  f.right_label_width = widest(s, right_labels(f, in.g));
  f.left_title_x = std::min(-f.offs * sc, std::min(f.label_left, end_left) - kGap - h);
  f.right_title_x = std::max(43 * sc, std::max(4 * sc + f.right_label_width, end_right) + kGap);
  const double room = in.opt.tight_margins ? 0.0 : 1.0;  // of the original proportions
  f.margin_left = std::max(room * 0.07 / 1.16 * width, -f.left_title_x + tight_pad(in.opt));
  f.margin_right = std::max(room * 0.09 / 1.16 * width, f.right_title_x + h + tight_pad(in.opt));
  f.frame_width = std::max(1.0, width - f.margin_left - f.margin_right);
  f.px = static_cast<float>(f.range / f.frame_width);
}

// The boxes of the labels where the value axes meet the frame's top (or bottom) edge.
void reserve_label_ends(const GraphFrame& f, double h, TextLayout& band) {
  const double sc = f.scale;
  band.reserve({f.label_left, -8 * sc, f.label_right, -8 * sc + h});
  band.reserve({f.frame_width + 4 * sc, -8 * sc, f.frame_width + 4 * sc + f.right_label_width, -8 * sc + h});
}

// One row of texts above the frame: a legend entry (line and caption) and the two extremes
// of one curve, moved together. Pixel offsets are those of the original layout.
struct RowTexts {
  std::string caption;  // empty: no legend entry
  std::string min_text, max_text;
};

struct RowBoxes {
  std::vector<Box> boxes;
  double right = 0;
};

RowBoxes row_boxes(const GraphFrame& f, const RowTexts& row, double shift, double top, graphics::DrawingSurface& s) {
  const double sc = f.scale;
  RowBoxes out;
  auto add = [&](const std::string& text, double x, bool bold) {
    s.set_font(kFace, 17, bold);
    TextLayout measure(s, {});
    const Box b = measure.box_of(text, {x + shift, top});
    out.boxes.push_back(b);
    out.right = std::max(out.right, b.x1);
  };
  if (!row.caption.empty()) {
    add(row.caption, 500 * sc, true);
    out.boxes.push_back({450 * sc + shift, top + 8 * sc, 500 * sc + shift, top + 10 * sc});  // the legend line
  }
  add(row.min_text, 650 * sc, false);
  add(row.max_text, 800 * sc, false);
  return out;
}

// The row at its original place if that is clear, else moved left to fit the window and
// up until it is clear. Its boxes are kept in `band`.
GraphFrame::Row place_row(const GraphFrame& f, const RowTexts& row, double original_top, TextLayout& band,
                          graphics::DrawingSurface& s) {
  const double limit = band.area().x1;
  const RowBoxes at_zero = row_boxes(f, row, 0, 0, s);
  const double shift = at_zero.right > limit ? std::max(-450 * f.scale, limit - at_zero.right) : 0.0;
  auto moved = [&](const Box& b, double top) { return Box{b.x0 + shift, b.y0 + top, b.x1 + shift, b.y1 + top}; };
  double top = original_top;
  for (int k = 0; k < 500; ++k) {
    double up = 0;  // the furthest any box of the row must move to clear what it meets
    for (const Box& b : at_zero.boxes) {
      const Box here = moved(b, top);
      if (const Box* hit = band.first_overlap(here)) up = std::max(up, here.y1 - hit->y0);
    }
    if (up <= 0) break;
    top -= up;
  }
  for (const Box& b : at_zero.boxes) band.reserve(moved(b, top));
  return {shift, top};
}

// A text that may be shortened to fit the band's width, at its original place or higher.
std::optional<Anchor> place_upwards(std::string& text, Anchor original, TextLayout& band, const graphics::DrawingSurface& s) {
  const double room = band.area().x1 - original.x;
  text = shortened(text, [&](std::string_view t) { return s.text_width(t) <= room; });
  if (text.empty()) return std::nullopt;
  return band.place_moving(text, original, true);
}

std::vector<RowTexts> sensitivity_rows(const GraphFrame& f, const Inputs& in) {
  std::vector<RowTexts> rows(3);
  rows[0] = {f.curves > 0 ? "  Base Model" : "", extreme_text("('min=',F10.2)", f.ymin), extreme_text("('max=',F10.2)", f.ymax)};
  for (int c = 1; c <= f.curves; ++c) {
    auto [lo, hi] = curve_extremes(f, in.g, c);
    rows[static_cast<std::size_t>(c)] = {std::string(trimmed(legend_caption(in.g.curve_value[c], in.opt.parcode))),
                                         extreme_text("('min=',F10.2)", lo), extreme_text("('max=',F10.2)", hi)};
  }
  return rows;
}

// Everything above the frame, bottom to top: the mile axis, the sensitivity rows, the title,
// the row of the base profile and the header line. Offsets from the frame's top-left corner.
void plan_top(GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s, int height) {
  const double sc = f.scale;
  s.set_font(kFace, 17, true);
  const double h = s.font_cell_height();
  TextLayout band(s, {-f.margin_left + 1, -1.0e9, f.frame_width + f.margin_right - 1, 1.0e9});
  reserve_label_ends(f, h, band);
  f.mile_end[0] = band.place(end_value(f.xmax / kKmPerMile), stepping({-25 * sc, -25 * sc}, 0, -1, 40));
  f.mile_end[1] = band.place(end_value(f.xmin / kKmPerMile), stepping({x_of(f, f.xmin) - 25 * sc, -25 * sc}, 0, -1, 40));
  f.mile_tick_shown.clear();
  band.begin_sequence();
  for (const Tick& t : mile_ticks(f)) f.mile_tick_shown.push_back(band.place_in_sequence(t.label, {x_of(f, t.km) - 25 * sc, -15 * sc}));
  band.end_sequence();
  std::string miles = "River Miles";
  f.river_miles = place_upwards(miles, {std::min(400 * sc, band.area().x1 - s.text_width(miles)), -30 * sc}, band, s);

  const std::vector<RowTexts> rows = sensitivity_rows(f, in);
  for (int c = 1; c <= f.curves; ++c) f.rows[static_cast<std::size_t>(c)] = place_row(f, rows[static_cast<std::size_t>(c)], -(c == 1 ? 45 : 60) * sc, band, s);
  s.set_font(kFace, 17, false);
  f.title_text = display_text(trimmed(in.g.plot_title));
  f.title = place_upwards(f.title_text, {0, -60 * sc}, band, s);
  f.rows[0] = place_row(f, rows[0], -75 * sc, band, s);
  s.set_font(kFace, 17, false);
  f.header_text = header_text(in.opt);
  f.header = f.header_text.empty() ? std::nullopt : place_upwards(f.header_text, {0, -90 * sc}, band, s);

  double highest = 0;
  for (const Box& b : band.placed()) highest = std::min(highest, b.y0);
  f.text_boxes.assign(band.placed().begin(), band.placed().end());
  const double room = in.opt.tight_margins ? 0.0 : 1.0;
  f.margin_top = std::max(room * 0.16 / 1.36 * height, -highest + kGap + tight_pad(in.opt));
}

// Everything below the frame: kilometre end values, ticks and title. Offsets from the
// frame's bottom-left corner, downwards.
void plan_bottom(GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s, int height) {
  const double sc = f.scale;
  s.set_font(kFace, 17, true);
  TextLayout band(s, {-f.margin_left + 1, -1.0e9, f.frame_width + f.margin_right - 1, 1.0e9});
  reserve_label_ends(f, s.font_cell_height(), band);
  f.km_end[0] = band.place(end_value(f.xmax), stepping({-25 * sc, 15 * sc}, 0, 1, 40));
  f.km_end[1] = band.place(end_value(f.xmin), stepping({x_of(f, f.xmin) - 25 * sc, 15 * sc}, 0, 1, 40));
  f.km_tick_shown.clear();
  band.begin_sequence();
  for (const Tick& t : kilometre_ticks(f)) f.km_tick_shown.push_back(band.place_in_sequence(t.label, {x_of(f, t.km) - 25 * sc, 5 * sc}));
  band.end_sequence();
  const std::string km = "River Kilometers";
  const double x = std::min(400 * sc, band.area().x1 - s.text_width(km));
  f.river_km = band.place_moving(km, {x, 20 * sc}, false);
  double lowest = 0;
  for (const Box& b : band.placed()) lowest = std::max(lowest, b.y1);
  const double room = in.opt.tight_margins ? 0.0 : 1.0;
  f.margin_bottom = std::max(room * 0.2 / 1.36 * height, lowest + kGap + tight_pad(in.opt));
  f.bottom_boxes.assign(band.placed().begin(), band.placed().end());
}

// ---- drawing ----

void draw_at(const GraphFrame& f, graphics::DrawingSurface& s, const std::optional<Anchor>& at, std::string_view text,
             double from_top = 0) {
  if (!at) return;
  text_at(s, f.u_of_px(at->x), f.v_of_px(at->y + from_top), text);
}

void header_and_title(const GraphFrame& f, graphics::DrawingSurface& s) {
  draw_at(f, s, f.header, f.header_text);
  draw_at(f, s, f.title, f.title_text);
}

void extremes(const GraphFrame& f, const RowTexts& row, const GraphFrame::Row& at, graphics::DrawingSurface& s) {
  text_at(s, f.u_of_px(800 * f.scale + at.shift), f.v_of_px(at.top), row.max_text);
  text_at(s, f.u_of_px(650 * f.scale + at.shift), f.v_of_px(at.top), row.min_text);
}

void all_extremes(const GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s) {
  const std::vector<RowTexts> rows = sensitivity_rows(f, in);
  for (int c = 0; c <= f.curves; ++c) extremes(f, rows[static_cast<std::size_t>(c)], f.rows[static_cast<std::size_t>(c)], s);
}

void left_axis(GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s) {
  s.set_font(kFace, 17, true);
  int unit = unit_of(in.g, f.r);
  for (const GraphFrame::ValueTick& tick : f.left_ticks) {
    const float v = tick.v;
    if (tick.line) {
      s.set_rgb_colour(graphics::rgb(192, 192, 192));
      line(s, -f.xmax, v, -f.xmin, v);
    }
    s.set_rgb_colour(0);
    s.move_to(-f.xmax - f.dx(64), v + f.dy(8));
    s.draw_text(tick.label);
    TextLayout measure(s, {});
    const double y = (f.ytop - v) / f.py - 8 * f.scale;
    f.text_boxes.push_back(measure.box_of(tick.label, {-64 * f.scale, y}));
    // Without a metric scale on the right, the values are repeated there.
    if (unit > kLargestMetricUnit) {
      const std::string right = left_trimmed(tick.label);
      text_at(s, -f.xmin + f.dx(4), v + f.dy(8), right);
      f.text_boxes.push_back(measure.box_of(right, {f.frame_width + 4 * f.scale, y}));
    }
  }
}

// Metric labels closer together than the font allows are left out; their ticks stay.
void metric_axis(GraphFrame& f, const Inputs&, graphics::DrawingSurface& s) {
  TextLayout labels(s, {-1.0e9, -1.0e9, 1.0e9, 1.0e9});
  labels.begin_sequence();
  for (const GraphFrame::ValueTick& tick : f.metric_ticks) {
    const float v = tick.v;
    if (tick.line) line(s, -f.xmin, v, -f.xmin - f.dx(10), v);
    const std::string& label = tick.label;
    const Anchor at{f.frame_width + 4 * f.scale, (f.ytop - (v + f.dy(8))) / f.py};
    if (labels.place_in_sequence(label, at)) text_at(s, -f.xmin + f.dx(4), v + f.dy(8), label);
  }
  labels.end_sequence();
  f.text_boxes.insert(f.text_boxes.end(), labels.placed().begin(), labels.placed().end());
}

// A turned title beside the frame: at its original height when it lies along the frame,
// otherwise centred on the frame, shortened if the window is too low for it.
void turned_title(GraphFrame& f, graphics::DrawingSurface& s, double x_px, std::string title, double u) {
  const double sc = f.scale;
  const double room = f.frame_height + f.margin_top + f.margin_bottom - 4;
  TextLayout measure(s, {});
  Box b = measure.box_of(title, {x_px, 450 * sc}, true);
  double anchor = 450 * sc;
  if (b.y0 < 0 || b.y1 > f.frame_height) {
    title = shortened(left_trimmed(title), [&](std::string_view t) { return s.text_width(t) <= room; });
    const double ink = s.text_width(title);
    anchor = std::clamp(f.frame_height / 2 + ink / 2, -f.margin_top + 2 + ink, f.frame_height + f.margin_bottom - 2);
  }
  text_at(s, u, f.v_of_px(anchor), title);
  f.text_boxes.push_back(measure.box_of(title, {x_px, anchor}, true));
}

std::string axis_title(int r, int system) {
  std::string title = records::fixed(heading(r, system == 2), 40);
  centre_label(title);
  return title;
}

void axis_titles(GraphFrame& f, graphics::DrawingSurface& s) {
  s.set_font(kFace, 17, true);
  s.set_text_rotation(900);
  turned_title(f, s, f.left_title_x, axis_title(f.r, 1), f.u_of_px(f.left_title_x));
  turned_title(f, s, f.frame_width + f.right_title_x, axis_title(f.r, 2), -f.xmin + f.right_title_x * f.px);
  s.set_text_rotation(0);
}

void kilometre_axis(const GraphFrame& f, graphics::DrawingSurface& s) {
  s.set_font(kFace, 17, true);
  s.set_rgb_colour(0);
  const std::vector<Tick> ticks = kilometre_ticks(f);
  for (std::size_t k = 0; k < ticks.size(); ++k) {
    const double d = ticks[k].km;
    line(s, -d, f.ybottom, -d, f.ybottom + f.dy(10));
    if (k < f.km_tick_shown.size() && f.km_tick_shown[k]) {
      s.move_to(-d - f.dx(25), f.ybottom - f.dy(5));
      s.draw_text(ticks[k].label);
    }
  }
  draw_at(f, s, f.km_end[0], end_value(f.xmax), f.frame_height);
  draw_at(f, s, f.km_end[1], end_value(f.xmin), f.frame_height);
  draw_at(f, s, f.river_km, "River Kilometers", f.frame_height);
}

void mile_axis(const GraphFrame& f, graphics::DrawingSurface& s) {
  s.set_font(kFace, 17, true);
  s.set_rgb_colour(0);
  draw_at(f, s, f.mile_end[0], end_value(f.xmax / kKmPerMile));
  draw_at(f, s, f.mile_end[1], end_value(f.xmin / kKmPerMile));
  const std::vector<Tick> ticks = mile_ticks(f);
  for (std::size_t k = 0; k < ticks.size(); ++k) {
    const double d = ticks[k].km;
    line(s, -d, f.ytop, -d, f.ytop - f.dy(10));
    if (k < f.mile_tick_shown.size() && f.mile_tick_shown[k]) {
      s.move_to(-d - f.dx(25), f.ytop + f.dy(15));
      s.draw_text(ticks[k].label);
    }
  }
  draw_at(f, s, f.river_miles, "River Miles");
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
  if (in.opt.value_axis == ValueAxis::from_zero) axis_ticks_from_zero(f, g);
  else fit_value_axis(f, in);
  f.px = 1.16f * f.range / static_cast<float>(std::max(view_width, 1));
  f.py = 1.36f * (f.ytop - f.ybottom) / static_cast<float>(std::max(view_height, 1));
  return f;
}

void draw_frame_and_axes(GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s) {
  s.clear();
  s.initialise_fonts();
  s.set_font(kFace, 17, false);
  double cell = s.font_cell_height();
  f.scale = cell > 0 ? cell / 17.0 : 1.0;
  const int width = std::max(s.pixel_width() - 1, 1), height = std::max(s.pixel_height() - 1, 1);
  side_margins(f, in, s, width);
  plan_top(f, in, s, height);
  plan_bottom(f, in, s, height);
  f.frame_height = std::max(1.0, height - f.margin_top - f.margin_bottom);
  f.py = static_cast<float>((f.ytop - f.ybottom) / f.frame_height);

  s.set_window(-f.xmax - f.margin_left * f.px, f.ybottom - f.margin_bottom * f.py, -f.xmin + f.margin_right * f.px,
               f.ytop + f.margin_top * f.py);
  s.set_palette_colour(0);
  s.rectangle(-f.xmax, f.ytop, -f.xmin, f.ybottom);
  s.set_rgb_colour(0);
  s.set_font(kFace, 17, false);
  header_and_title(f, s);
  all_extremes(f, in, s);
  left_axis(f, in, s);
  metric_axis(f, in, s);
  axis_titles(f, s);
  kilometre_axis(f, s);
  mile_axis(f, s);
  for (Box b : f.bottom_boxes) {
    b.y0 += f.frame_height;
    b.y1 += f.frame_height;
    f.text_boxes.push_back(b);
  }
}

}  // namespace halveron::graphics::render
