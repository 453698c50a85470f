/*
 * Fills the main window's menu bar and connects its entries to the caller's commands. Entries
 * appear in the order they are added, so the sequence of calls is the layout. Commands on the bar
 * and items in a drop-down menu are connected alike, each holding its own copy of its command.
 */
#include "shell/menu_commands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace halveron::shell {

namespace {
void add_command(QMenuBar& bar, const char* text, const std::function<void()>& command) {
  QAction* action = bar.addAction(QString::fromLatin1(text));
  // The bar is the connection's context, so the connection ends with it. An empty command is
  // skipped, because calling an empty std::function throws.
  QObject::connect(action, &QAction::triggered, &bar, [command] {
    if (command) command();
  });
}

void add_item(QMenu& menu, const char* text, const std::function<void()>& command) {
  QAction* action = menu.addAction(QString::fromLatin1(text));
  QObject::connect(action, &QAction::triggered, &menu, [command] {
    if (command) command();
  });
}
}  // namespace

void build_menu_bar(QMenuBar& bar, const MenuCommands& commands) {
  // Removes earlier entries, so building again does not double them.
  bar.clear();
  add_command(bar, "Load", commands.load);
  add_command(bar, "Edit Input", commands.edit_input);
  add_command(bar, "Overlays", commands.overlays);
  add_command(bar, "Sensitivity", commands.sensitivity);
  add_command(bar, "Xqt Model", commands.execute);
  QMenu* view = bar.addMenu(QStringLiteral("View"));
  add_item(*view, "Output Reports", commands.view_output);
  add_item(*view, "Sensitivity Table", commands.view_table);
  add_item(*view, "Check Findings", commands.view_check);
  add_command(bar, "Preferences", commands.preferences);
  add_command(bar, "About", commands.about);
  add_command(bar, "Exit", commands.exit);
  QMenu* analyses = bar.addMenu(QStringLiteral("Analyses"));
  add_item(*analyses, "Uncertainty...", commands.uncertainty);
  add_item(*analyses, "Calibrate...", commands.calibrate);
  add_item(*analyses, "Allocate Loads...", commands.allocate);
  add_item(*analyses, "Global Sensitivity...", commands.global_sensitivity);
  add_item(*analyses, "Check Deck", commands.check_deck);
}

}  // namespace halveron::shell
