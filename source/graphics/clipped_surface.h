#pragma once
// A surface that draws onto another and cuts lines, filled polygons and points at a world
// rectangle (the graph's frame), so profiles of a zoomed or fitted view never run over the
// axes and texts around it. Texts and rectangles pass unchanged.

#include "graphics/drawing_surface.h"

namespace halveron::graphics {

class ClippedSurface : public DrawingSurface {
 public:
  // The rectangle from (u1, v1) to (u2, v2), corners in any order.
  ClippedSurface(DrawingSurface& inner, double u1, double v1, double u2, double v2);

  int pixel_width() const override { return inner_.pixel_width(); }
  int pixel_height() const override { return inner_.pixel_height(); }
  void clear() override { inner_.clear(); }
  void set_window(double u_left, double v_bottom, double u_right, double v_top) override {
    inner_.set_window(u_left, v_bottom, u_right, v_top);
  }
  void set_palette_colour(int index) override { inner_.set_palette_colour(index); }
  void set_rgb_colour(Rgb colour) override { inner_.set_rgb_colour(colour); }
  void move_to(double u, double v) override;
  void line_to(double u, double v) override;
  void set_line_style(LineStyle style) override { inner_.set_line_style(style); }
  void rectangle(double u1, double v1, double u2, double v2) override { inner_.rectangle(u1, v1, u2, v2); }
  // Drawn when its centre lies inside.
  void filled_ellipse(double u1, double v1, double u2, double v2) override;
  void filled_polygon(std::span<const WorldPoint> points) override;
  void initialise_fonts() override { inner_.initialise_fonts(); }
  void set_font(std::string_view face, int height, bool bold) override { inner_.set_font(face, height, bold); }
  void set_text_rotation(int tenths) override { inner_.set_text_rotation(tenths); }
  void draw_text(std::string_view text) override;
  double font_cell_height() const override { return inner_.font_cell_height(); }
  double text_width(std::string_view text) const override { return inner_.text_width(text); }

  bool inside(double u, double v) const { return u >= u0_ && u <= u1_ && v >= v0_ && v <= v1_; }

 private:
  DrawingSurface& inner_;
  double u0_, v0_, u1_, v1_;
  WorldPoint pen_;
  bool inner_at_pen_ = false;  // the inner surface's current point is the pen
};

}  // namespace halveron::graphics
