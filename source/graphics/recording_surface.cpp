/*
 * Each drawing call becomes one entry in a log, stamped with the colour, font, rotation and line
 * style held at that moment. Setters change that state before they log, so their own entry already
 * shows the new value. The pen position is kept apart from the stamp and is copied into line and
 * text entries. The queries scan the log in call order; emptying the log leaves the pen and
 * drawing state as they were.
 */
#include "graphics/recording_surface.h"

namespace halveron::graphics {

namespace {
// Text of blanks alone becomes an empty view; otherwise the view points into the caller's text.
std::string_view without_trailing_blanks(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}
}  // namespace

// The reference is into `calls_` and may dangle after the next add, so callers fill in the entry
// at once.
DrawCall& RecordingSurface::add(DrawOp op) {
  DrawCall& call = calls_.emplace_back();
  call.op = op;
  call.colour = colour_;
  call.font_height = font_height_;
  call.bold = bold_;
  call.rotation = rotation_;
  call.style = style_;
  return call;
}

void RecordingSurface::clear() { add(DrawOp::clear); }

void RecordingSurface::set_window(double u_left, double v_bottom, double u_right, double v_top) {
  DrawCall& call = add(DrawOp::set_window);
  call.a = u_left;
  call.b = v_bottom;
  call.c = u_right;
  call.d = v_top;
}

// Going through the RGB setter logs a single set_colour entry and lets `lines_in` match palette
// colours too.
void RecordingSurface::set_palette_colour(int index) { set_rgb_colour(palette_colour(index)); }

void RecordingSurface::set_rgb_colour(Rgb colour) {
  colour_ = colour;
  add(DrawOp::set_colour);
}

void RecordingSurface::move_to(double u, double v) {
  DrawCall& call = add(DrawOp::move_to);
  call.a = cur_u_ = u;
  call.b = cur_v_ = v;
}

void RecordingSurface::line_to(double u, double v) {
  DrawCall& call = add(DrawOp::line_to);
  // The old pen position must be read before it is overwritten below: after move_to(1, 2),
  // line_to(5, 6) records 1, 2, 5, 6 and the next line starts at (5, 6).
  call.a = cur_u_;
  call.b = cur_v_;
  call.c = cur_u_ = u;
  call.d = cur_v_ = v;
}

void RecordingSurface::rectangle(double u1, double v1, double u2, double v2) {
  DrawCall& call = add(DrawOp::rectangle);
  call.a = u1;
  call.b = v1;
  call.c = u2;
  call.d = v2;
}

void RecordingSurface::filled_ellipse(double u1, double v1, double u2, double v2) {
  DrawCall& call = add(DrawOp::filled_ellipse);
  call.a = u1;
  call.b = v1;
  call.c = u2;
  call.d = v2;
}

void RecordingSurface::set_line_style(LineStyle style) {
  style_ = style;
  add(DrawOp::set_line_style);
}

void RecordingSurface::filled_polygon(std::span<const WorldPoint> points) {
  // The span does not own its points, so they are copied to outlast the caller's buffer.
  add(DrawOp::filled_polygon).points.assign(points.begin(), points.end());
}

void RecordingSurface::initialise_fonts() { add(DrawOp::initialise_fonts); }

void RecordingSurface::set_font(std::string_view face, int height, bool bold) {
  font_height_ = height;
  bold_ = bold;
  add(DrawOp::set_font).text = std::string(face);
}

void RecordingSurface::set_text_rotation(int tenths_of_degree) {
  rotation_ = tenths_of_degree;
  add(DrawOp::set_text_rotation);
}

// Drawing text leaves the pen where it was.
void RecordingSurface::draw_text(std::string_view text) {
  DrawCall& call = add(DrawOp::draw_text);
  call.a = cur_u_;
  call.b = cur_v_;
  call.text = std::string(text);
}

std::vector<DrawCall> RecordingSurface::of(DrawOp op) const {
  std::vector<DrawCall> out;
  for (const DrawCall& call : calls_) {
    if (call.op == op) out.push_back(call);
  }
  return out;
}

std::vector<DrawCall> RecordingSurface::lines_in(Rgb colour) const {
  std::vector<DrawCall> out;
  for (const DrawCall& call : calls_) {
    if (call.op == DrawOp::line_to && call.colour == colour) out.push_back(call);
  }
  return out;
}

// Trailing blanks are ignored on both sides, but leading ones count. The pointer is into the log,
// so it holds only until the next drawing call or reset.
const DrawCall* RecordingSurface::find_text(std::string_view text) const {
  for (const DrawCall& call : calls_) {
    if (call.op == DrawOp::draw_text && without_trailing_blanks(call.text) == without_trailing_blanks(text)) {
      return &call;
    }
  }
  return nullptr;
}

}  // namespace halveron::graphics
