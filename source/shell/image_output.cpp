/*
 * Hands the size and the drawing callback to the platform layer and returns its result and error
 * text unchanged.
 */
#include "graphics/image_output.h"

#include "platform/painter_surface.h"

namespace halveron::graphics {

bool write_image(const std::string& path, int width, int height,
                 const std::function<void(graphics::DrawingSurface&)>& draw, std::string& error) {
  return platform::draw_to_file(path, width, height, draw, error);
}

}  // namespace halveron::graphics
