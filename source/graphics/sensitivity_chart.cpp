/*
 * Draws a sensitivity chart of one of three kinds on a drawing surface: paired index bars, a
 * labelled scatter of effects, or layers stacked along the river. The entry point clears the
 * surface, prepares the fonts and hands over to one drawing routine. Each routine draws the
 * titles, which fixes the frame in pixels, then sets the value range from the data, and only then
 * converts values to pixels for the axes and shapes. Colour, font, line style and text rotation
 * are state of the shared surface, so steps set what they need before drawing, and text is
 * measured only after its font is set.
 */
#include "graphics/sensitivity_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "graphics/text_layout.h"

namespace halveron::graphics {

namespace {

constexpr const char* kFace = "Courier New";
constexpr Rgb kGrid = rgb(192, 192, 192);
constexpr Rgb kFirstOrder = rgb(60, 100, 200);
constexpr Rgb kTotal = rgb(235, 150, 60);
// The layers of a stacked chart, in order; beyond them the colours repeat.
constexpr std::array<Rgb, 10> kLayers = {rgb(60, 100, 200),  rgb(235, 150, 60), rgb(80, 170, 80),  rgb(210, 70, 70),
                                         rgb(150, 110, 190), rgb(140, 90, 70),  rgb(225, 120, 190), rgb(130, 130, 130),
                                         rgb(190, 190, 50),  rgb(60, 190, 200)};

// Drawing in pixels, y downwards from the top-left corner, on the surface's upward world.
class Pixels {
 public:
  // Sets the world window to one unit per pixel. The height is read once here and used in each
  // flip, so the surface must keep its size while this object is in use.
  explicit Pixels(DrawingSurface& s) : s_(s), h_(s.pixel_height()) { s.set_window(0, 0, s.pixel_width(), h_); }
  DrawingSurface& surface() { return s_; }
  void line(double x0, double y0, double x1, double y1) {
    // Subtracting from the height turns a downward y into an upward one: on a surface 400 high,
    // pixel y 10 becomes world y 390.
    s_.move_to(x0, h_ - y0);
    s_.line_to(x1, h_ - y1);
  }
  // The corners may come in either order, so a bar for a negative value, with x1 left of x0, is
  // still a valid rectangle.
  void box(double x0, double y0, double x1, double y1, Rgb fill) {
    const WorldPoint corners[] = {{x0, h_ - y0}, {x1, h_ - y0}, {x1, h_ - y1}, {x0, h_ - y1}};
    s_.set_rgb_colour(fill);
    s_.filled_polygon(corners);
  }
  void polygon(const std::vector<std::array<double, 2>>& points, Rgb fill) {
    std::vector<WorldPoint> world;
    for (const auto& p : points) world.push_back({p[0], h_ - p[1]});
    s_.set_rgb_colour(fill);
    s_.filled_polygon(world);
  }
  void dot(double x, double y, double r) { s_.filled_ellipse(x - r, h_ - y - r, x + r, h_ - y + r); }
  // Callers treat y as the top of the character cell, and centre text on a height by passing that
  // height minus half a cell.
  void text(double x, double y, std::string_view t) {
    s_.move_to(x, h_ - y);
    s_.draw_text(t);
  }
  double width(std::string_view t) const { return s_.text_width(t); }
  double cell() const { return s_.font_cell_height(); }

 private:
  DrawingSurface& s_;
  double h_;
};

std::string number(double v) {
  char text[32];
  // Values within 1e-12 of zero print as 0. Repeated adding of a step can leave a tiny remainder
  // in place of zero, and negating a zero mile gives minus zero, which would otherwise print as
  // "-0".
  std::snprintf(text, sizeof text, "%g", std::fabs(v) < 1e-12 ? 0.0 : v);
  return text;
}

// A step of 1, 2 or 5 times a power of ten that cuts `range` into at most `most` parts.
double tick_step(double range, int most) {
  // The negated test also catches NaN. The step returned must be positive, because the axis loops
  // advance by it and would not end with a step of zero.
  if (!(range > 0) || !std::isfinite(range)) return 1;
  // For a range of 1 and at most 8 parts, raw is 0.125 and power 0.1; 1 x 0.1 is too small, so the
  // step is 0.2 and makes 5 parts.
  const double raw = range / most, power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw) return m * power;
  }
  // Reached only if rounding in the logarithm leaves even ten times the power just below raw.
  return 10 * power;
}

// Stands in for NaN and infinite values before they reach a minimum, a maximum or a pixel
// position, where they would spoil the scale or the shape.
double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// The frame of a chart: its edges in pixels and the value scales across and up.
struct Frame {
  double left = 0, top = 0, right = 0, bottom = 0;
  // u0 and u1 must differ, and so must v0 and v1, since the conversions below divide by the
  // differences.
  double u0 = 0, u1 = 1, v0 = 0, v1 = 1;  // the values at the edges: left, right, bottom, top
  double x(double u) const { return left + (u - u0) / (u1 - u0) * (right - left); }
  // Larger values lie higher, so the distance is taken off the bottom edge: with top 100, bottom
  // 300 and values 0 to 1, the value 0.25 lands at 250.
  double y(double v) const { return bottom - (v - v0) / (v1 - v0) * (bottom - top); }
};

// Title lines above, the footer below: the frame gets what is left, with `left_margin`.
Frame frame_of(Pixels& p, const SensitivityChart& c, double left_margin, double bottom_margin) {
  DrawingSurface& s = p.surface();
  s.set_palette_colour(0);
  s.set_font(kFace, 17, true);
  // The cell height depends on the current font, so it is read after set_font.
  const double line = p.cell() * 1.3;
  p.text(10, 8, c.title);
  s.set_font(kFace, 17, false);
  p.text(10, 8 + line, c.subtitle);
  if (!c.footer.empty()) p.text(10, s.pixel_height() - line, c.footer);
  Frame f;
  f.left = left_margin;
  // Title and subtitle take two lines; the third is left free for the legend, which is placed 1.3
  // cells above the frame.
  f.top = 8 + 3 * line;
  f.right = s.pixel_width() - 30.0;
  f.bottom = s.pixel_height() - bottom_margin - (c.footer.empty() ? 0 : line);
  return f;
}

// The value axis across the bottom with its grid lines, from u0 to u1.
void across_axis(Pixels& p, const Frame& f, const std::string& title, bool grid) {
  DrawingSurface& s = p.surface();
  const double step = tick_step(f.u1 - f.u0, 8);
  // Starts at the first multiple of the step inside the range. The small tolerance keeps the last
  // tick when the repeated additions end slightly above u1.
  for (double u = std::ceil(f.u0 / step) * step; u <= f.u1 + step * 1e-9; u += step) {
    if (grid) {
      s.set_rgb_colour(kGrid);
      p.line(f.x(u), f.top, f.x(u), f.bottom);
    }
    s.set_palette_colour(0);
    p.line(f.x(u), f.bottom, f.x(u), f.bottom + 5);
    const std::string t = number(u);
    p.text(f.x(u) - p.width(t) / 2, f.bottom + 8, t);
  }
  // The title's cell ends 10 pixels plus 2.2 cells below the frame, which fits the bottom margin
  // of 2.6 cells plus 12 that the callers ask for.
  p.text((f.left + f.right - p.width(title)) / 2, f.bottom + 10 + 1.2 * p.cell(), title);
}

// The value axis up the left side with its grid lines, from v0 to v1.
void up_axis(Pixels& p, const Frame& f, const std::string& title) {
  DrawingSurface& s = p.surface();
  const double step = tick_step(f.v1 - f.v0, 6);
  for (double v = std::ceil(f.v0 / step) * step; v <= f.v1 + step * 1e-9; v += step) {
    s.set_rgb_colour(kGrid);
    p.line(f.left, f.y(v), f.right, f.y(v));
    s.set_palette_colour(0);
    p.line(f.left - 5, f.y(v), f.left, f.y(v));
    const std::string t = number(v);
    p.text(f.left - 8 - p.width(t), f.y(v) - p.cell() / 2, t);
  }
  s.set_text_rotation(900);
  // Turned text runs upwards from its start, so the start lies half the title's width below the
  // middle: with top 100, bottom 300 and width 80, it runs from pixel 240 up to 160.
  s.move_to(12, s.pixel_height() - (f.top + f.bottom + p.width(title)) / 2);
  s.draw_text(title);
  // The rotation stays in force on the surface, so without this the later labels would be turned
  // too.
  s.set_text_rotation(0);
}

// Called after the data shapes, so that their fills do not cover the frame's edge.
void border(Pixels& p, const Frame& f) {
  p.surface().set_palette_colour(0);
  p.surface().rectangle(f.left, p.surface().pixel_height() - f.top, f.right, p.surface().pixel_height() - f.bottom);
}

// A legend of coloured squares and names in a row, right-aligned at the frame's top.
void legend(Pixels& p, const Frame& f, const std::vector<std::pair<std::string, Rgb>>& entries) {
  const double square = p.cell() * 0.7;
  double x = f.right;
  // The first pass only measures, to find where the row must begin. Its width per entry has to
  // equal the advance in the drawing loop below, or the row no longer ends at the frame's right.
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) x -= square + 6 + p.width(e->first) + 16;
  const double y = f.top - 1.3 * p.cell();
  for (const auto& [name, colour] : entries) {
    p.box(x, y + (p.cell() - square) / 2, x + square, y + (p.cell() + square) / 2, colour);
    p.surface().set_palette_colour(0);
    p.text(x + square + 6, y, name);
    x += square + 6 + p.width(name) + 16;
  }
}

// An interval as a line with end ticks, at height y.
void whisker(Pixels& p, const Frame& f, double low, double high, double y, double tick) {
  // An interval with an undefined end is left out altogether, not drawn as if that end were zero.
  if (!std::isfinite(low) || !std::isfinite(high)) return;
  p.surface().set_palette_colour(0);
  p.line(f.x(low), y, f.x(high), y);
  p.line(f.x(low), y - tick, f.x(low), y + tick);
  p.line(f.x(high), y - tick, f.x(high), y + tick);
}

void sobol_bars(Pixels& p, const SensitivityChart& c) {
  DrawingSurface& s = p.surface();
  // The labels are measured before the frame exists, because the widest one sets the left margin;
  // with the 24 pixels added, it starts at pixel 12 and ends 12 short of the frame.
  s.set_font(kFace, 17, false);
  double label_width = 0;
  for (const SobolBar& b : c.bars) label_width = std::max(label_width, p.width(b.label));
  Frame f = frame_of(p, c, label_width + 24, 2.6 * p.cell() + 12);
  // The axis covers at least 0 to 1 and widens only for estimates or interval ends beyond that.
  double low = 0, high = 1;
  for (const SobolBar& b : c.bars) {
    low = std::min({low, finite_or(b.s1_low, 0), finite_or(b.s1, 0), finite_or(b.st_low, 0)});
    high = std::max({high, finite_or(b.st_high, 0), finite_or(b.s1_high, 0), finite_or(b.st, 0)});
  }
  f.u0 = low;
  f.u1 = high;
  across_axis(p, f, c.value_title, true);
  // Counting at least one row avoids a division by zero when there are no bars.
  const double row = (f.bottom - f.top) / static_cast<double>(std::max<std::size_t>(c.bars.size(), 1));
  // Thickness of one bar of the pair: a row of 100 pixels gives the cap of 18, a row of 20 gives
  // 7, so the pair fills at most 70 percent of its row.
  const double bar = std::min(row * 0.35, 18.0);
  for (std::size_t i = 0; i < c.bars.size(); ++i) {
    const SobolBar& b = c.bars[i];
    const double middle = f.top + (static_cast<double>(i) + 0.5) * row;
    p.box(f.x(0), middle - bar, f.x(finite_or(b.s1, 0)), middle, kFirstOrder);
    p.box(f.x(0), middle, f.x(finite_or(b.st, 0)), middle + bar, kTotal);
    whisker(p, f, b.s1_low, b.s1_high, middle - bar / 2, bar / 3);
    whisker(p, f, b.st_low, b.st_high, middle + bar / 2, bar / 3);
    s.set_palette_colour(0);
    p.text(f.left - 12 - p.width(b.label), middle - p.cell() / 2, b.label);
  }
  s.set_palette_colour(0);
  // Redraws the zero line over the bars, since zero lies inside the frame when some estimate is
  // negative.
  p.line(f.x(0), f.top, f.x(0), f.bottom);
  border(p, f);
  legend(p, f, {{"S1 first order", kFirstOrder}, {"ST total", kTotal}});
}

void morris_scatter(Pixels& p, const SensitivityChart& c) {
  DrawingSurface& s = p.surface();
  s.set_font(kFace, 17, false);
  Frame f = frame_of(p, c, 7 * p.cell() + 20, 2.6 * p.cell() + 12);
  double top_mu = 0, top_sigma = 0;
  for (const MorrisPoint& m : c.points) {
    top_mu = std::max(top_mu, finite_or(m.mu_star, 0));
    top_sigma = std::max(top_sigma, finite_or(m.sigma, 0));
  }
  // The 15 percent of headroom keeps the outermost point off the edge: a largest value of 2 gives
  // an axis to 2.3. With no points or only zeros the axis ends at 1, so its range is not empty.
  f.u1 = top_mu > 0 ? top_mu * 1.15 : 1;
  f.v1 = top_sigma > 0 ? top_sigma * 1.15 : 1;
  across_axis(p, f, c.value_title, true);
  up_axis(p, f, c.sigma_title);
  // sigma = mu*: above it the effects change sign or size much across the grid.
  s.set_rgb_colour(rgb(128, 128, 128));
  s.set_line_style(LineStyle::dashed);
  // The diagonal stops at the shorter axis: with limits 2.3 and 1.15 it ends at (1.15, 1.15), on
  // the top edge.
  const double end = std::min(f.u1, f.v1);
  p.line(f.x(0), f.y(0), f.x(end), f.y(end));
  s.set_line_style(LineStyle::solid);
  render::TextLayout layout(s, {f.left, f.top, f.right, f.bottom});
  // All the dots are reserved before the first label is placed, so that a label can take account
  // of points that are drawn later.
  for (const MorrisPoint& m : c.points) {
    const double x = f.x(finite_or(m.mu_star, 0)), y = f.y(finite_or(m.sigma, 0));
    layout.reserve({x - 5, y - 5, x + 5, y + 5});
  }
  for (const MorrisPoint& m : c.points) {
    const double x = f.x(finite_or(m.mu_star, 0)), y = f.y(finite_or(m.sigma, 0));
    s.set_rgb_colour(kFirstOrder);
    p.dot(x, y, 5);
    const double w = p.width(m.label), h = p.cell();
    // Each anchor is the label's top-left corner: right, left, above, below, then upper right and
    // lower right of the dot.
    const std::vector<render::Anchor> places = {{x + 8, y - h / 2}, {x - 8 - w, y - h / 2}, {x - w / 2, y - 8 - h},
                                                {x - w / 2, y + 8},  {x + 8, y - h - 4},     {x + 8, y + 4}};
    s.set_palette_colour(0);
    // A label for which the layout returns no place is left out, while its dot stays.
    if (auto at = layout.place(m.label, places)) p.text(at->x, at->y, m.label);
  }
  border(p, f);
}

void along_river(Pixels& p, const SensitivityChart& c) {
  DrawingSurface& s = p.surface();
  s.set_font(kFace, 17, false);
  Frame f = frame_of(p, c, 7 * p.cell() + 20, 2.6 * p.cell() + 12);
  const std::size_t n = c.miles.size();
  std::vector<double> stack(n, 0.0);
  std::vector<std::vector<double>> tops;
  for (const ProfileLayer& l : c.layers) {
    // Missing and negative values add nothing, so no layer's top falls below the one beneath. A
    // layer shorter than the list of miles adds nothing beyond its end.
    for (std::size_t j = 0; j < n && j < l.values.size(); ++j) stack[j] += std::max(0.0, finite_or(l.values[j], 0));
    // Keeps a copy of the running sum: layers of 0.2 and 0.3 at a point give tops of 0.2 and 0.5
    // there.
    tops.push_back(stack);
  }
  double highest = 0;
  for (double v : stack) highest = std::max(highest, v);
  // Upstream on the left, as the river's graphs have it.
  f.u0 = n > 0 ? -*std::max_element(c.miles.begin(), c.miles.end()) : -1;
  // The scale runs over negated miles, so a river from mile 30 to mile 0 spans -30 to 0 from left
  // to right.
  f.u1 = n > 0 ? -*std::min_element(c.miles.begin(), c.miles.end()) : 0;
  // A single junction, or several at the same mile, would give an empty range.
  if (f.u1 <= f.u0) f.u1 = f.u0 + 1;
  // Shares that add up to no more than 1 get a fixed axis to 1. Other stacks get 5 percent of
  // headroom, and the tiny minimum keeps the range above zero when every layer is zero.
  f.v1 = c.shares && highest <= 1 ? 1 : std::max(highest * 1.05, 1e-9);
  up_axis(p, f, c.value_title);
  const double step = tick_step(f.u1 - f.u0, 8);
  for (double u = std::ceil(f.u0 / step) * step; u <= f.u1 + step * 1e-9; u += step) {
    s.set_palette_colour(0);
    p.line(f.x(u), f.bottom, f.x(u), f.bottom + 5);
    // Undoes the negation, so that the label shows the river mile itself.
    const std::string t = number(-u);
    p.text(f.x(u) - p.width(t) / 2, f.bottom + 8, t);
  }
  p.text((f.left + f.right - p.width("RIVER MILES")) / 2, f.bottom + 10 + 1.2 * p.cell(), "RIVER MILES");
  std::vector<std::pair<std::string, Rgb>> entries;
  for (std::size_t k = 0; k < tops.size(); ++k) {
    std::vector<std::array<double, 2>> area;
    // The outline follows this layer's top in the order of the miles, then returns along the top
    // of the layer below, or along zero for the first. The miles must run in one direction, or the
    // outline would cross itself.
    for (std::size_t j = 0; j < n; ++j) area.push_back({f.x(-c.miles[j]), f.y(tops[k][j])});
    // The test comes before the decrement, so the body sees n - 1 down to 0 and the unsigned index
    // never wraps inside it; with n of 0 it does not run.
    for (std::size_t j = n; j-- > 0;) area.push_back({f.x(-c.miles[j]), f.y(k == 0 ? 0.0 : tops[k - 1][j])});
    const Rgb colour = kLayers[k % kLayers.size()];
    // A single point encloses no area, but its layer still appears in the legend.
    if (n > 1) p.polygon(area, colour);
    entries.push_back({c.layers[k].label, colour});
  }
  border(p, f);
  legend(p, f, entries);
}

}  // namespace

void draw_sensitivity_chart(DrawingSurface& s, const SensitivityChart& chart) {
  s.clear();
  // Comes before the drawing routines, which select a font and measure text as their first steps.
  s.initialise_fonts();
  Pixels p(s);
  // There is no default branch, so a new kind needs a case here; without one the surface is
  // cleared and stays blank.
  switch (chart.kind) {
    case SensitivityChart::Kind::sobol_bars: sobol_bars(p, chart); break;
    case SensitivityChart::Kind::morris_scatter: morris_scatter(p, chart); break;
    case SensitivityChart::Kind::along_river: along_river(p, chart); break;
  }
}

}  // namespace halveron::graphics
