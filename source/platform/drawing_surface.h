#pragma once
// The drawing surface now lives with the graphics, which draw onto it without Qt; these names
// stay for code written against the platform's.
#include "graphics/drawing_surface.h"

namespace halveron::platform {
using graphics::DrawingSurface;
using graphics::LineStyle;
using graphics::palette_colour;
using graphics::Rgb;
using graphics::rgb;
using graphics::WorldPoint;
}  // namespace halveron::platform
