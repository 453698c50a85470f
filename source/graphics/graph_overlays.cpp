// The overlays of an analysis on the graph: bands, extra curves, marked points and the
// legend box of the captioned bands and curves.

#include "graphics/graph_overlays.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "graphics/graph_frame.h"

namespace halveron::graphics::render {

namespace {

constexpr int kTemperatureRecord = 1;
constexpr int kLegendFont = 12;
constexpr double kLegendRow = 16;    // pixels per legend line
constexpr double kSwatch = 30;       // pixels of the sample line or band in the legend
constexpr double kLetterWidth = 8;   // pixels per caption letter, with room to spare

// Value of point i (1-based) of a profile; past its end not a number.
float value_at(const std::vector<float>& values, int i) {
  if (i < 1 || i > static_cast<int>(values.size())) return std::numeric_limits<float>::quiet_NaN();
  return values[static_cast<std::size_t>(i - 1)];
}

// The stretch from point i to i + 1 is shown where the base curve shows it (the temperature
// at i + 1 above zero) and the profiles have finite values at both ends.
template <typename Finite>
bool stretch_shown(const GraphFrame& f, const GraphicsState& g, int i, const Finite& finite_at) {
  return i >= 1 && i < f.n && g.plot_data(kTemperatureRecord, i + 1) > 0.0f && finite_at(i) && finite_at(i + 1);
}

double u_of(const GraphicsState& g, int i) { return -g.plot_data(0, i); }

// One polygon per run of shown stretches: along the upper profile, back along the lower.
void band(const GraphFrame& f, const GraphicsState& g, const OverlayBand& b, graphics::DrawingSurface& s) {
  auto finite_at = [&](int i) { return std::isfinite(value_at(b.lower, i)) && std::isfinite(value_at(b.upper, i)); };
  std::vector<graphics::WorldPoint> polygon;
  int i = 1;
  while (i < f.n) {
    if (!stretch_shown(f, g, i, finite_at)) {
      ++i;
      continue;
    }
    int last = i + 1;
    while (stretch_shown(f, g, last, finite_at)) ++last;
    polygon.clear();
    for (int k = i; k <= last; ++k) polygon.push_back({u_of(g, k), value_at(b.upper, k)});
    for (int k = last; k >= i; --k) polygon.push_back({u_of(g, k), value_at(b.lower, k)});
    s.filled_polygon(polygon);
    i = last;
  }
}

void curve(const GraphFrame& f, const GraphicsState& g, const OverlayCurve& c, graphics::DrawingSurface& s) {
  auto finite_at = [&](int i) { return std::isfinite(value_at(c.values, i)); };
  bool joined = false;
  for (int i = 1; i < f.n; ++i) {
    if (!stretch_shown(f, g, i, finite_at)) {
      joined = false;
      continue;
    }
    if (!joined) s.move_to(u_of(g, i), value_at(c.values, i));
    s.line_to(u_of(g, i + 1), value_at(c.values, i + 1));
    joined = true;
  }
}

graphics::WorldPoint corner(const GraphFrame& f, double left, double bottom, double px_across, double px_up) {
  return {left + f.dx(px_across), bottom + f.dy(px_up)};
}

void filled_box(graphics::DrawingSurface& s, graphics::WorldPoint a, graphics::WorldPoint b) {
  const graphics::WorldPoint box[4] = {{a.u, a.v}, {b.u, a.v}, {b.u, b.v}, {a.u, b.v}};
  s.filled_polygon(box);
}

}  // namespace

float overlay_top(const GraphOverlays& over, int n) {
  float top = 0.0f;
  auto reach = [&](const std::vector<float>& values) {
    for (int i = 1; i <= std::min(n, static_cast<int>(values.size())); ++i) {
      float v = values[static_cast<std::size_t>(i - 1)];
      if (std::isfinite(v)) top = std::max(top, v);
    }
  };
  for (const OverlayBand& b : over.bands) {
    reach(b.lower);
    reach(b.upper);
  }
  for (const OverlayCurve& c : over.curves) reach(c.values);
  for (const OverlayPoint& p : over.points) {
    if (std::isfinite(p.value)) top = std::max(top, p.value);
  }
  return top;
}

void draw_overlay_bands(const GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s) {
  for (const OverlayBand& b : in.over.bands) {
    s.set_rgb_colour(b.colour);
    band(f, in.g, b, s);
  }
}

void draw_overlay_curves(const GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s) {
  for (const OverlayCurve& c : in.over.curves) {
    s.set_rgb_colour(c.colour);
    s.set_line_style(c.style);
    curve(f, in.g, c, s);
    s.set_line_style(graphics::LineStyle::solid);
  }
}

namespace {

// Right and above the point first, then left of it, below it, and further up or down.
std::vector<Anchor> around_point(const GraphFrame& f, double x, double y, double width) {
  const double sc = f.scale;
  std::vector<Anchor> out;
  for (int k = 0; k <= 16; ++k) {
    const double up = y - 14 * sc - 8 * sc * k, down = y + 4 * sc + 8 * sc * k;
    for (double at : {up, down}) {
      out.push_back({x + 8 * sc, at});
      out.push_back({x - 8 * sc - width, at});
    }
  }
  return out;
}

}  // namespace

bool point_shown(const GraphFrame& f, const OverlayPoint& p) {
  return p.km >= f.xmin && p.km <= f.xmax && std::isfinite(p.value) && f.shows(p.value);
}

std::vector<Anchor> place_point_captions(const GraphFrame& f, const Inputs& in, TextLayout& texts, graphics::DrawingSurface& s) {
  std::vector<Anchor> out;
  s.set_font(kFace, 10, false);
  for (const OverlayPoint& p : in.over.points) {
    if (!point_shown(f, p)) continue;
    const double x = (f.xmax - p.km) / f.px, y = (f.ytop - p.value) / f.py;
    const std::vector<Anchor> candidates = around_point(f, x, y, s.text_width(p.caption));
    out.push_back(texts.place(p.caption, candidates).value_or(candidates.front()));
  }
  return out;
}

void draw_overlay_points(const GraphFrame& f, const Inputs& in, const std::vector<Anchor>& captions, graphics::DrawingSurface& s) {
  if (in.over.points.empty()) return;
  s.set_font(kFace, 10, false);
  std::size_t k = 0;
  for (const OverlayPoint& p : in.over.points) {
    if (!point_shown(f, p)) continue;
    s.set_rgb_colour(p.colour);
    s.filled_ellipse(-p.km + f.dx(4), p.value + f.dy(4), -p.km - f.dx(4), p.value - f.dy(4));
    if (k < captions.size()) {
      const Anchor& at = captions[k++];
      text_at(s, f.u_of_px(at.x), f.v_of_px(at.y), p.caption);
      // A caption moved away from its point gets a line to it.
      const double x = (f.xmax - p.km) / f.px, y = (f.ytop - p.value) / f.py;
      const double near_x = std::clamp(x, at.x, at.x + s.text_width(p.caption));
      const double near_y = std::clamp(y, at.y, at.y + s.font_cell_height());
      if (std::hypot(near_x - x, near_y - y) > 16 * f.scale) line(s, -p.km, p.value, f.u_of_px(near_x), f.v_of_px(near_y));
    } else {
      text_at(s, -p.km + f.dx(8), p.value + f.dy(14), p.caption);
    }
  }
}

// A white box in the frame's lower left corner, one line per captioned band or curve: its
// sample (a patch of the band, a stretch of the curve in its style) and the caption.
void draw_overlay_legend(const GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s) {
  std::size_t rows = 0, letters = 0;
  auto count = [&](const std::string& caption) {
    if (caption.empty()) return;
    ++rows;
    letters = std::max(letters, caption.size());
  };
  for (const OverlayBand& b : in.over.bands) count(b.caption);
  for (const OverlayCurve& c : in.over.curves) count(c.caption);
  if (rows == 0) return;
  count(in.opt.base_caption);  // the graph's own profile, named when the overlays compare it

  const double left = -f.xmax, bottom = f.ybottom;
  const double width = 3 * 8 + kSwatch + kLetterWidth * static_cast<double>(letters);
  const double height = kLegendRow * static_cast<double>(rows) + 8;
  s.set_rgb_colour(graphics::rgb(255, 255, 255));
  filled_box(s, corner(f, left, bottom, 8, 8), corner(f, left, bottom, 8 + width, 8 + height));
  s.set_rgb_colour(0);
  s.rectangle(left + f.dx(8), bottom + f.dy(8), left + f.dx(8 + width), bottom + f.dy(8 + height));
  s.set_font(kFace, kLegendFont, false);

  double row_top = 8 + height - 4;  // pixels above the frame's bottom
  auto caption_at = [&](const std::string& caption) {
    s.set_rgb_colour(0);
    text_at(s, left + f.dx(16 + kSwatch + 8), bottom + f.dy(row_top - 2), caption);
    row_top -= kLegendRow;
  };
  if (!in.opt.base_caption.empty()) {
    s.set_rgb_colour(colour_named(in.opt.predcolr));
    double v = bottom + f.dy(row_top - kLegendRow / 2);
    line(s, left + f.dx(16), v, left + f.dx(16 + kSwatch), v);
    caption_at(in.opt.base_caption);
  }
  for (const OverlayBand& b : in.over.bands) {
    if (b.caption.empty()) continue;
    s.set_rgb_colour(b.colour);
    filled_box(s, corner(f, left, bottom, 16, row_top - 3), corner(f, left, bottom, 16 + kSwatch, row_top - kLegendRow + 3));
    caption_at(b.caption);
  }
  for (const OverlayCurve& c : in.over.curves) {
    if (c.caption.empty()) continue;
    s.set_rgb_colour(c.colour);
    s.set_line_style(c.style);
    double v = bottom + f.dy(row_top - kLegendRow / 2);
    line(s, left + f.dx(16), v, left + f.dx(16 + kSwatch), v);
    s.set_line_style(graphics::LineStyle::solid);
    caption_at(c.caption);
  }
}

}  // namespace halveron::graphics::render
