#pragma once
// The canvas a graph is drawn on: world coordinates mapped onto a pixel area, a current
// point, a current colour and a current font. Graphics code draws only through this
// interface, so the same graph goes to a window, an image file, a PDF page or a test
// recorder. No toolkit types appear here.

#include <cstdint>
#include <span>
#include <string_view>

namespace halveron::graphics {

// A colour as one number: red + 256 green + 65536 blue, each 0..255.
using Rgb = std::uint32_t;

constexpr Rgb rgb(int red, int green, int blue) {
  return static_cast<Rgb>(red) + 256u * static_cast<Rgb>(green) + 65536u * static_cast<Rgb>(blue);
}

// The 16 colours of the default palette (index 0 black, 15 bright white).
Rgb palette_colour(int index);

// A point in world coordinates.
struct WorldPoint {
  double u = 0, v = 0;
};

// How lines are drawn: solid, or in dashes of a few pixels with gaps between them.
enum class LineStyle { solid, dashed };

class DrawingSurface {
 public:
  virtual ~DrawingSurface() = default;

  // Size of the drawing area in pixels.
  virtual int pixel_width() const = 0;
  virtual int pixel_height() const = 0;

  // Fills the whole drawing area with the background colour (white).
  virtual void clear() = 0;
  // Maps the world rectangle linearly onto the whole drawing area, v increasing upwards.
  virtual void set_window(double u_left, double v_bottom, double u_right, double v_top) = 0;
  // Colour of everything drawn next: a palette index or a red-green-blue number.
  virtual void set_palette_colour(int index) = 0;
  virtual void set_rgb_colour(Rgb colour) = 0;
  virtual void move_to(double u, double v) = 0;
  // A solid 1-pixel line from the current point, which then moves to (u, v).
  virtual void line_to(double u, double v) = 0;
  // Style of the lines drawn next (solid until changed).
  virtual void set_line_style(LineStyle style) = 0;
  // Border of the rectangle with opposite corners (u1, v1) and (u2, v2).
  virtual void rectangle(double u1, double v1, double u2, double v2) = 0;
  // Filled ellipse inside the box with opposite corners (u1, v1) and (u2, v2).
  virtual void filled_ellipse(double u1, double v1, double u2, double v2) = 0;
  // The polygon through `points` (closed back to the first) filled in the current colour,
  // without a border line.
  virtual void filled_polygon(std::span<const WorldPoint> points) = 0;
  // Prepares the font machinery; set_font may be called after it.
  virtual void initialise_fonts() = 0;
  // Fixed-pitch font of `face`, `height` pixels from the top of the tallest letter to the
  // bottom of the lowest, normal or bold.
  virtual void set_font(std::string_view face, int height, bool bold) = 0;
  // 0 or 900 (tenths of a degree): 900 turns text counter-clockwise, reading upwards.
  virtual void set_text_rotation(int tenths_of_degree) = 0;
  // Draws `text` with its top-left corner (turned with the text) at the current point.
  virtual void draw_text(std::string_view text) = 0;

  // The cell height in pixels of the current font as actually drawn; a renderer laid out
  // for a font of the requested height scales its pixel offsets by the ratio.
  virtual double font_cell_height() const = 0;
  // Width in pixels of `text` (UTF-8) in the current font, as drawn unturned. The default
  // suits a fixed-pitch face: 0.53 of the cell height per character (ascent plus descent of
  // such faces is about 1.13 em, their advance 0.6 em).
  virtual double text_width(std::string_view text) const;
};

}  // namespace halveron::graphics
