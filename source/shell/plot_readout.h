#pragma once
// The hover read-out of the plot window: where a pixel of the graph lies on the river, and
// what every curve shows at the junction nearest to it.

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/graph_overlays.h"
#include "graphics/graphics_state.h"
#include "graphics/measured_data.h"
#include "graphics/drawing_surface.h"

namespace halveron::shell {

// The world window and the frame of a drawn graph, from a recording of its drawing.
struct PlotGeometry {
  bool valid = false;  // false: no graph frame (a message in place of the graph)
  double u_left = 0, v_bottom = 0, u_right = 1, v_top = 1;
  double frame_u1 = 0, frame_v1 = 0, frame_u2 = 1, frame_v2 = 1;  // its corners, in world units
  int width = 1, height = 1;  // pixels

  double u_of(double x) const { return u_left + x * (u_right - u_left) / std::max(width - 1, 1); }
  double v_of(double y) const { return v_top - y * (v_top - v_bottom) / std::max(height - 1, 1); }
  double x_of(double u) const { return (u - u_left) * std::max(width - 1, 1) / (u_right - u_left); }
  bool inside_frame(double x, double y) const;
  // Distances are drawn from right to left: world u is minus the kilometre.
  double km_of(double x) const { return -u_of(x); }
};

// A surface that draws onto another and notes the world window and the frame as they are
// drawn: the frame is the first rectangle after the last world window was set.
class GeometryTap : public graphics::DrawingSurface {
 public:
  explicit GeometryTap(graphics::DrawingSurface& inner);
  const PlotGeometry& geometry() const { return geometry_; }

  int pixel_width() const override { return inner_.pixel_width(); }
  int pixel_height() const override { return inner_.pixel_height(); }
  void clear() override { inner_.clear(); }
  void set_window(double u_left, double v_bottom, double u_right, double v_top) override;
  void set_palette_colour(int index) override { inner_.set_palette_colour(index); }
  void set_rgb_colour(graphics::Rgb colour) override { inner_.set_rgb_colour(colour); }
  void move_to(double u, double v) override { inner_.move_to(u, v); }
  void line_to(double u, double v) override { inner_.line_to(u, v); }
  void set_line_style(graphics::LineStyle style) override { inner_.set_line_style(style); }
  void rectangle(double u1, double v1, double u2, double v2) override;
  void filled_ellipse(double u1, double v1, double u2, double v2) override { inner_.filled_ellipse(u1, v1, u2, v2); }
  void filled_polygon(std::span<const graphics::WorldPoint> points) override { inner_.filled_polygon(points); }
  void initialise_fonts() override { inner_.initialise_fonts(); }
  void set_font(std::string_view face, int height, bool bold) override { inner_.set_font(face, height, bold); }
  void set_text_rotation(int tenths) override { inner_.set_text_rotation(tenths); }
  void draw_text(std::string_view text) override { inner_.draw_text(text); }
  double font_cell_height() const override { return inner_.font_cell_height(); }
  double text_width(std::string_view text) const override { return inner_.text_width(text); }

 private:
  graphics::DrawingSurface& inner_;
  PlotGeometry geometry_;
  bool framed_ = false;
};

// "Junction J  mile M  km K  LABEL V" and, after " | ", each overlay curve or band with a
// caption at that junction, and a station whose marker lies within `tolerance_km` with its
// minimum, mean and maximum of the record.
std::string readout_text(const graphics::GraphicsState& g, int record, const graphics::MeasuredData& obs,
                         const graphics::GraphOverlays& overlays, double km, double tolerance_km);

}  // namespace halveron::shell
