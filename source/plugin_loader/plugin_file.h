#pragma once
// Opening a plugin installed beside the running program (/proc/self/exe), never one found
// through a search path or the environment.

#include <string>

namespace halveron::plugin {

// The plugin's entry table from `symbol` (a function returning a pointer to it), or nullptr
// with the reason in `error`. The library stays loaded for the life of the process.
const void* open_plugin(const char* file, const char* symbol, std::string& error);

}  // namespace halveron::plugin
