#include "plugin_loader/qt_plugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <iostream>
#include <mutex>

#include "graphics/image_output.h"

namespace halveron::plugin {

namespace {

// The folder of the running program, so the plugin is the one installed with it and never one
// found through a search path.
std::string program_folder() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return {};
  path.resize(static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

struct Loaded {
  const QtPluginEntry* entry = nullptr;
  std::string error;
};

Loaded load() {
  Loaded l;
  const std::string path = program_folder() + "/" + kQtPluginFile;
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    l.error = "cannot load " + path + (why != nullptr ? std::string(": ") + why : std::string());
    return l;
  }
  using Get = const QtPluginEntry* (*)();
  auto get = reinterpret_cast<Get>(::dlsym(handle, kQtPluginSymbol));
  const QtPluginEntry* entry = get != nullptr ? get() : nullptr;
  if (entry == nullptr || entry->abi != kQtPluginAbi) {
    l.error = path + " is not the plugin of this program";
    return l;
  }
  l.entry = entry;
  return l;
}

}  // namespace

const QtPluginEntry* qt_plugin(std::string& error) {
  static std::once_flag once;
  static Loaded loaded;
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
