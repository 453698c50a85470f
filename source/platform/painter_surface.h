#pragma once
// The drawing surface on Qt's painter: onto an image, a PDF page, an SVG file or a printer
// page, whatever device the painter was begun on. Plus the one call that draws a picture
// into an image or document file chosen by the file's extension.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "graphics/drawing_surface.h"

namespace halveron::platform {
using graphics::DrawingSurface;
using graphics::LineStyle;
using graphics::WorldPoint;
using graphics::palette_colour;
using graphics::Rgb;
using graphics::rgb;
}  // namespace halveron::platform

class QPainter;

namespace halveron::platform {

class PainterSurface : public graphics::DrawingSurface {
 public:
  // Draws through `painter` onto an area of width x height logical pixels starting at the
  // painter's origin; a device of another size is scaled by the caller's painter transform.
  PainterSurface(QPainter& painter, int width, int height);
  ~PainterSurface() override;
  PainterSurface(const PainterSurface&) = delete;
  PainterSurface& operator=(const PainterSurface&) = delete;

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
  void initialise_fonts() override {}
  void set_font(std::string_view face, int height, bool bold) override;
  void set_text_rotation(int tenths_of_degree) override { rotation_ = tenths_of_degree; }
  void draw_text(std::string_view text) override;
  double font_cell_height() const override;
  double text_width(std::string_view text) const override;

 private:
  double x(double u) const { return (u - u_left_) * sx_; }
  double y(double v) const { return (v_top_ - v) * sy_; }
  void apply_colour();

  struct FontChoice;
  QPainter& painter_;
  int width_, height_;
  double u_left_ = 0, v_top_ = 1, sx_ = 1, sy_ = 1;
  double cur_x_ = 0, cur_y_ = 0;
  Rgb colour_ = 0;
  LineStyle style_ = LineStyle::solid;
  double dash_travel_ = 0;  // pixels drawn dashed so far, where the next dash pattern resumes
  int rotation_ = 0;
  const FontChoice* font_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<FontChoice>> fonts_;  // fitted, by face/height/weight
};

enum class ImageFormat { png, bmp, pdf, svg, unknown };

// The format named by the extension of `path` (case-insensitive), unknown for any other.
ImageFormat image_format_for(std::string_view path);

// Draws a width x height picture with `draw` and writes it to `path` in the format of its
// extension. Works without a display: when no GUI application exists, one is made for the
// call on the offscreen platform (unless a display is present). False with a reason in
// `error` when the format is unknown or the file cannot be written.
bool draw_to_file(const std::string& path, int width, int height,
                  const std::function<void(graphics::DrawingSurface&)>& draw, std::string& error);

// Keeps a GUI application alive for its lifetime when none exists yet (offscreen without
// a display), so painting with fonts works from the command line, tests and benchmarks.
class GuiSession {
 public:
  GuiSession();
  ~GuiSession();
  GuiSession(const GuiSession&) = delete;
  GuiSession& operator=(const GuiSession&) = delete;

 private:
  struct Impl;
  Impl* impl_ = nullptr;
};

}  // namespace halveron::platform
