#pragma once
// The menu bar: ten entries in a fixed order. Every entry but "View" and "Analyses" is a
// command on the bar itself; "View" drops down its two viewers, "Analyses" the analyses.

#include <functional>

class QMenuBar;

namespace halveron::shell {

struct MenuCommands {
  std::function<void()> load, edit_input, overlays, sensitivity, execute;
  std::function<void()> view_output, view_table, preferences, about, exit;
  std::function<void()> view_check;  // the findings of the check made at Load
  std::function<void()> uncertainty, calibrate, allocate, check_deck;
  std::function<void()> global_sensitivity;  // Morris screening and Sobol indices
};

// Builds the menu bar; each entry calls its command when chosen.
void build_menu_bar(QMenuBar& bar, const MenuCommands& commands);

}  // namespace halveron::shell
