#pragma once
// The execute command: the base run, the sensitivity runs, the summary, the plot data files
// and the sensitivity table, then the views the preferences ask for.

#include "model/run.h"
#include "shell/application.h"

namespace halveron::shell {

// What the caller shows around an execution. Each call is made only when the preferences
// ask for it; the command line passes one that does nothing.
class Views {
 public:
  virtual ~Views() = default;
  // After the base run ended without errors, while the model state holds its results.
  virtual void base_run(const Application&) {}
  // The plot window; returns when it is closed. The plot data files are open (RDPRD, RDSEN).
  virtual void plot_window(Application&) {}
  virtual void view_report(Application&) {}  // the report in the editor
  virtual void view_table(Application&) {}   // the sensitivity table in the editor
};

// Runs the loaded deck (`app.files`); lines for the main window go to `window` as they arise.
// True when the execution ended with "EXECUTION TERMINATED NORMALLY".
bool XQT(Application& app, model::MessageSink& window, Views& views);

}  // namespace halveron::shell
