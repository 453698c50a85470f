#include "plugin_loader/plugin_file.h"

#include <dlfcn.h>
#include <unistd.h>

namespace halveron::plugin {

namespace {

// The folder of the running program, so the plugin is the one installed with it.
std::string program_folder() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return {};
  path.resize(static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

const void* open_plugin(const char* file, const char* symbol, std::string& error) {
  const std::string path = program_folder() + "/" + file;
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = "cannot load " + (why != nullptr ? std::string(why) : path);  // dlerror names the file
    return nullptr;
  }
  using Get = const void* (*)();
  auto get = reinterpret_cast<Get>(::dlsym(handle, symbol));
  const void* entry = get != nullptr ? get() : nullptr;
  if (entry == nullptr) error = path + " is not the plugin of this program";
  return entry;
}

}  // namespace halveron::plugin
