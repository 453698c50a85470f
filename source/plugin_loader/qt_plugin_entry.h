#pragma once
// The entry table of the Qt plugin (libhalveron_qt.so, installed beside the program): the
// desktop program and the painter that turns a drawing into an image or document file. The
// command-line program links no Qt and loads the plugin only for these two.

#include <functional>
#include <string>

#include "graphics/drawing_surface.h"

namespace halveron::plugin {

inline constexpr int kQtPluginAbi = 1;  // raised whenever the table changes
inline constexpr const char* kQtPluginFile = "libhalveron_qt.so";
inline constexpr const char* kQtPluginSymbol = "halveron_qt_plugin";

struct QtPluginEntry {
  int abi;
  // The desktop program; returns the exit status.
  int (*desktop)(int argc, char** argv);
  // As graphics::write_image.
  bool (*write_image)(const std::string& path, int width, int height,
                      const std::function<void(graphics::DrawingSurface&)>& draw, std::string& error);
};

}  // namespace halveron::plugin
