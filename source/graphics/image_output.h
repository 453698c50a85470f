#pragma once
// Writing a drawn picture to an image or document file. The graphics and the engine only
// draw onto the surface interface; which library turns the drawing into PNG, BMP, PDF or SVG
// is the front end's business, so this call is implemented where the drawing backend is linked.

#include <functional>
#include <string>

#include "graphics/drawing_surface.h"

namespace halveron::graphics {

// Draws a width x height picture with `draw` into `path`, in the format of its extension
// (.png, .bmp, .pdf, .svg). False, with the reason in `error`, when the format is unknown or
// the file cannot be written.
bool write_image(const std::string& path, int width, int height,
                 const std::function<void(graphics::DrawingSurface&)>& draw, std::string& error);

}  // namespace halveron::graphics
