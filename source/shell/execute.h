#pragma once
// The execute command of the desktop: the engine's execution of the loaded deck with the
// preferences, then the views the preferences ask for.

#include <memory>

#include "engine/network/network_run.h"
#include "model/run.h"
#include "shell/application.h"

namespace halveron::shell {

// What the caller shows around an execution. Each call is made only when the preferences
// ask for it.
class Views {
 public:
  virtual ~Views() = default;
  // After the base run ended without errors.
  virtual void base_run(const Application&) {}
  // The plot window; returns when it is closed. The graph data of set 1 are loaded.
  virtual void plot_window(Application&) {}
  // The plot window of a network's run, its reaches and paths to choose from, the outlet first.
  virtual void network_plot_window(Application&, std::shared_ptr<const engine::NetworkRunResult>) {}
  virtual void view_report(Application&) {}  // the report in the editor
  virtual void view_table(Application&) {}   // the sensitivity table in the editor
};

// Runs the loaded deck (`app.files`); lines for the main window go to `window` as they arise.
// True when the execution ended with "EXECUTION TERMINATED NORMALLY".
bool execute_deck(Application& app, model::MessageSink& window, Views& views);

}  // namespace halveron::shell
