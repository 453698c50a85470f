#pragma once
// Finding and loading the Qt plugin beside the running program (/proc/self/exe), once.

#include <string>

#include "plugin_loader/qt_plugin_entry.h"

namespace halveron::plugin {

// The plugin's entry table; nullptr, with the reason in `error`, when it cannot be loaded.
const QtPluginEntry* qt_plugin(std::string& error);

// `halveron` without arguments: the desktop program of the plugin, or one line on stderr and 1.
int start_desktop(int argc, char** argv);

}  // namespace halveron::plugin
