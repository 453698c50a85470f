#pragma once
// A drawing surface that draws nothing and records every call, with the colour, font and
// text rotation in force at that moment, so tests can ask what a renderer drew.

#include <string>
#include <vector>

#include "graphics/drawing_surface.h"

namespace halveron::graphics {

enum class DrawOp {
  clear,
  set_window,
  set_colour,
  move_to,
  line_to,
  rectangle,
  filled_ellipse,
  set_line_style,
  filled_polygon,
  initialise_fonts,
  set_font,
  set_text_rotation,
  draw_text,
};

struct DrawCall {
  DrawOp op;
  // Coordinates: set_window u-left, v-bottom, u-right, v-top; line_to from (a, b) to (c, d);
  // move_to (a, b); rectangle and ellipse the two corners; draw_text the point (a, b).
  double a = 0, b = 0, c = 0, d = 0;
  std::string text;  // draw_text: the text; set_font: the face
  std::vector<WorldPoint> points;  // filled_polygon: its corners
  // State in force when the call was made.
  Rgb colour = 0;
  int font_height = 0;
  bool bold = false;
  int rotation = 0;
  LineStyle style = LineStyle::solid;
};

class RecordingSurface : public DrawingSurface {
 public:
  RecordingSurface(int width, int height) : width_(width), height_(height) {}

  int pixel_width() const override { return width_; }
  int pixel_height() const override { return height_; }
  void clear() override;
  void set_window(double u_left, double v_bottom, double u_right, double v_top) override;
  void set_palette_colour(int index) override;
  void set_rgb_colour(Rgb colour) override;
  void move_to(double u, double v) override;
  void line_to(double u, double v) override;
  void rectangle(double u1, double v1, double u2, double v2) override;
  void filled_ellipse(double u1, double v1, double u2, double v2) override;
  void set_line_style(LineStyle style) override;
  void filled_polygon(std::span<const WorldPoint> points) override;
  void initialise_fonts() override;
  void set_font(std::string_view face, int height, bool bold) override;
  void set_text_rotation(int tenths_of_degree) override;
  void draw_text(std::string_view text) override;
  double font_cell_height() const override { return font_height_; }

  const std::vector<DrawCall>& calls() const { return calls_; }
  // The calls of one kind, in order.
  std::vector<DrawCall> of(DrawOp op) const;
  // Lines drawn in one colour, in order.
  std::vector<DrawCall> lines_in(Rgb colour) const;
  // The first text call whose text is `text` with trailing blanks removed, or nullptr.
  const DrawCall* find_text(std::string_view text) const;
  void reset() { calls_.clear(); }

 private:
  DrawCall& add(DrawOp op);

  int width_, height_;
  std::vector<DrawCall> calls_;
  double cur_u_ = 0, cur_v_ = 0;
  Rgb colour_ = 0;
  int font_height_ = 0;
  bool bold_ = false;
  int rotation_ = 0;
  LineStyle style_ = LineStyle::solid;
};

}  // namespace halveron::graphics
