/*
 * Loads the Qt plugin on first need and forwards to the functions in its table. Both start_desktop
 * and write_image go through qt_plugin, which keeps the one outcome of load, good or bad, for the
 * whole process.
 */
#include "plugin_loader/qt_plugin.h"

#include <iostream>
#include <mutex>

#include "graphics/image_output.h"
#include "plugin_loader/plugin_file.h"

namespace halveron::plugin {

namespace {

struct Loaded {
  const QtPluginEntry* entry = nullptr;
  std::string error;
};

Loaded load() {
  Loaded l;
  const auto* entry = static_cast<const QtPluginEntry*>(open_plugin(kQtPluginFile, kQtPluginSymbol, l.error));
  // Checked before l.entry is set: a table of another layout must not be called through, so a
  // mismatch leaves entry null.
  if (entry != nullptr && entry->abi != kQtPluginAbi) {
    l.error = std::string(kQtPluginFile) + " beside the program is not the plugin of this program";
    return l;
  }
  l.entry = entry;
  return l;
}

}  // namespace

const QtPluginEntry* qt_plugin(std::string& error) {
  static std::once_flag once;
  static Loaded loaded;
  // A failed load is kept too, so later calls report the same error without retrying; concurrent
  // first callers wait here.
  std::call_once(once, [] { loaded = load(); });
  error = loaded.error;
  return loaded.entry;
}

int start_desktop(int argc, char** argv) {
  std::string error;
  const QtPluginEntry* qt = qt_plugin(error);
  if (qt == nullptr) {
    std::cerr << "halveron: the desktop program cannot start: " << error << '\n';
    return 1;
  }
  return qt->desktop(argc, argv);
}

}  // namespace halveron::plugin

namespace halveron::graphics {

bool write_image(const std::string& path, int width, int height,
                 const std::function<void(DrawingSurface&)>& draw, std::string& error) {
  const plugin::QtPluginEntry* qt = plugin::qt_plugin(error);
  if (qt == nullptr) return false;
  return qt->write_image(path, width, height, draw, error);
}

}  // namespace halveron::graphics
