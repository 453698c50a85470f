#pragma once
// The menu bar: nine entries in a fixed order. Every entry but "View" is a command
// on the bar itself; "View" only drops down its two viewers.

#include <functional>

class QMenuBar;

namespace halveron::shell {

struct MenuCommands {
  std::function<void()> load, edit_input, overlays, sensitivity, execute;
  std::function<void()> view_output, view_table, preferences, about, exit;
  std::function<void()> view_check;  // the findings of the check made at Load
};

// Builds the menu bar; each entry calls its command when chosen.
void INITIALSETTINGS(QMenuBar& bar, const MenuCommands& commands);

}  // namespace halveron::shell
