/*
 * Turns palette indices into packed colours by table lookup, and estimates text width from the
 * character count and the surface's own cell height alone.
 */
#include "graphics/drawing_surface.h"

#include <array>

namespace halveron::graphics {

Rgb palette_colour(int index) {
  // The usual 16-colour text-mode palette.
  static constexpr std::array<Rgb, 16> kPalette = {
      rgb(0, 0, 0),       rgb(0, 0, 128),     rgb(0, 128, 0),     rgb(0, 128, 128),
      rgb(128, 0, 0),     rgb(128, 0, 128),   rgb(128, 128, 0),   rgb(192, 192, 192),
      rgb(128, 128, 128), rgb(0, 0, 255),     rgb(0, 255, 0),     rgb(0, 255, 255),
      rgb(255, 0, 0),     rgb(255, 0, 255),   rgb(255, 255, 0),   rgb(255, 255, 255)};
  // An index outside 0..15, negative ones included, gives black instead of reading beyond the
  // table.
  if (index < 0 || index >= static_cast<int>(kPalette.size())) return kPalette[0];
  return kPalette[static_cast<std::size_t>(index)];
}

double DrawingSurface::text_width(std::string_view text) const {
  std::size_t characters = 0;
  for (char ch : text) {
    // "é" is the bytes C3 A9: only C3 counts, so it is one character.
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++characters;  // not a continuation byte
  }
  // Five characters at cell height 20 give 53 pixels; empty text gives 0.
  return 0.53 * font_cell_height() * static_cast<double>(characters);
}

}  // namespace halveron::graphics
