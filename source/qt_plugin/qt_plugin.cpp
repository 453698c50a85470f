// The Qt plugin of the command-line program: the desktop program and the image painter.

#include <cstdlib>
#include <iostream>

#include "plugin_loader/qt_plugin_entry.h"
#include "platform/painter_surface.h"
#include "shell/desktop_shell.h"

namespace {

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

int desktop(int argc, char** argv) {
  // Without a window system Qt would abort with a page of advice; one line says it.
  if (!has_display()) {
    std::cerr << "halveron: no display (DISPLAY and WAYLAND_DISPLAY are not set): the desktop program needs a "
                 "window system; the commands (halveron --help) run without one\n";
    return 1;
  }
  return halveron::shell::run_desktop_program(argc, argv);
}

const halveron::plugin::QtPluginEntry kEntry = {halveron::plugin::kQtPluginAbi, desktop,
                                                halveron::platform::draw_to_file};

}  // namespace

extern "C" __attribute__((visibility("default"))) const halveron::plugin::QtPluginEntry* halveron_qt_plugin() {
  return &kEntry;
}
