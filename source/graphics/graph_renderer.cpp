/*
 * Draws one graph, or one line of text where no graph can be made. draw_graph gathers the run's
 * profiles, measured data, options and overlays into one Inputs, derives a GraphFrame from them
 * and the surface's pixel size, and tests that frame before the frame and curve steps see it. The
 * small text, line and colour helpers in render work on the same surface and leave its pen
 * position changed.
 */
#include "graphics/graph_renderer.h"

#include <array>
#include <cmath>

#include "graphics/graph_frame.h"
#include "records/record.h"

namespace halveron::graphics {

namespace render {

// The number passes through a float without loss: the largest, 16777215 for white, is below 2^24,
// up to which a 32-bit real holds whole numbers exactly.
graphics::Rgb colour_named(std::string_view name) {
  float value = 0.0f;
  colour_rgb(name, value);
  return static_cast<graphics::Rgb>(value);
}

void text_at(graphics::DrawingSurface& s, double u, double v, std::string_view text) {
  s.move_to(u, v);
  s.draw_text(records::trimmed(text));
}

void line(graphics::DrawingSurface& s, double u1, double v1, double u2, double v2) {
  s.move_to(u1, v1);
  s.line_to(u2, v2);
}

std::string left_trimmed(std::string_view text) {
  // A text of blanks only has no first character to cut from, and substr at npos would throw, so
  // it gives an empty string.
  std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

namespace {

// One line of text in place of a graph.
void draw_message(graphics::DrawingSurface& s, std::string_view text) {
  s.clear();
  // With a unit window, the position 0.35, 0.55 below is a fraction of the surface, whatever its
  // size in pixels.
  s.set_window(0.0, 0.0, 1.0, 1.0);
  s.initialise_fonts();
  s.set_palette_colour(0);
  s.set_font(kFace, 17, false);
  text_at(s, 0.35, 0.55, text);
}

// A river of no length has no distance scale: say so instead of dividing by zero.
void draw_no_length(graphics::DrawingSurface& s) { draw_message(s, "NO RIVER LENGTH TO PLOT"); }

// Distances or values so large that the window around them, its margins and its ticks
// would leave the range of 32-bit reals; no river and no measurement comes near this.
bool too_large(const GraphFrame& f) {
  constexpr float kLargest = 1.0e30f;
  // A NaN compares false here, so it counts as too large, as an infinity does.
  auto fits = [](float x) { return std::fabs(x) <= kLargest; };
  return !(fits(f.xmin) && fits(f.xmax) && fits(f.ymin) && fits(f.ymax) && fits(f.ytop) && fits(f.topv));
}

}  // namespace

}  // namespace render

void draw_graph(int plotpar, const GraphicsState& g, const MeasuredData& obs, const GraphOptions& opt,
             graphics::DrawingSurface& surface, const GraphOverlays& overlays) {
  render::Inputs in{g, obs, opt, overlays};
  render::GraphFrame f = render::frame_for(plotpar, in, surface.pixel_width() - 1, surface.pixel_height() - 1);
  // Written as a negated test so that a NaN range also ends here; range <= 0 would let it through.
  if (!(f.range > 0.0f)) {
    render::draw_no_length(surface);
    return;
  }
  if (render::too_large(f)) {
    render::draw_message(surface, "VALUES TOO LARGE TO PLOT");
    return;
  }
  render::draw_frame_and_axes(f, in, surface);
  render::draw_curves_and_overlays(f, in, surface);
}

void centre_label(std::string& text) {
  std::string t = records::fixed(text, 40);
  int last = static_cast<int>(records::trimmed(t).size());
  // A text of 10 characters gets p = 15 blanks and then the first 25 characters of the padded
  // text, 40 in all. An odd remainder rounds down: 15 characters get 12 blanks before them.
  int p = (40 - last) / 2;
  text = std::string(static_cast<std::size_t>(p), ' ') + t.substr(0, static_cast<std::size_t>(40 - p));
}

void colour_rgb(std::string_view name, float& result) {
  struct Named {
    const char* name;
    int red, green, blue;
  };
  static constexpr std::array<Named, 14> kColours = {{
      {"bright blue", 0, 0, 255},      {"bright cyan", 0, 255, 255},  {"bright green", 0, 255, 0},
      {"bright magenta", 255, 0, 255}, {"bright red", 255, 0, 0},     {"bright yellow", 255, 255, 0},
      {"light gray", 192, 192, 192},   {"dark blue", 0, 0, 128},      {"dark cyan", 0, 128, 128},
      {"dark green", 0, 128, 0},       {"dark magenta", 128, 0, 128}, {"dark red", 128, 0, 0},
      {"dark yellow", 128, 128, 0},    {"dark gray", 128, 128, 128},
  }};
  // Both sides are brought to 14 characters, the length of "bright magenta", so trailing blanks in
  // a preference do not matter.
  std::string key = records::fixed(name, 14);
  result = 0.0f;
  for (const Named& c : kColours) {
    if (key == records::fixed(c.name, 14)) {
      result = static_cast<float>(graphics::rgb(c.red, c.green, c.blue));
      return;
    }
  }
}

}  // namespace halveron::graphics
