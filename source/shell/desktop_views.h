#pragma once
// What the desktop shows after an execution: the plot window over the frame, and the
// report or the sensitivity table in the external editor.

#include "platform/desktop_services.h"
#include "shell/application.h"
#include "shell/execute.h"
#include "shell/plot_window.h"

namespace halveron::shell {

class FrameWindow;

// The plot window's source on the application: the graph data of the last execution and the
// measured data, drawn with the preferences' graph options. False when there is no base run.
bool plot_source(Application& app, model::MessageSink& window, PlotSource& source);

// The same for a network's run: its views each reach and each path from a tributary's
// headwater to the outlet, the outlet's graph first.
bool network_plot_source(Application& app, model::MessageSink& window,
                         std::shared_ptr<const engine::NetworkRunResult> result, PlotSource& source);

class DesktopViews : public Views {
 public:
  DesktopViews(FrameWindow& frame, platform::DesktopServices& desktop) : frame_(frame), desktop_(desktop) {}
  void plot_window(Application& app) override;
  void network_plot_window(Application& app, std::shared_ptr<const engine::NetworkRunResult> result) override;
  void view_report(Application& app) override;
  void view_table(Application& app) override;

 private:
  FrameWindow& frame_;
  platform::DesktopServices& desktop_;
};

}  // namespace halveron::shell
