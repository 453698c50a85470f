#include "shell/desktop_views.h"

#include <memory>

#include "engine/files/files.h"
#include "graphics/graph_renderer.h"
#include "graphics/measured_data.h"
#include "shell/desktop_main_window.h"
#include "shell/editor_commands.h"
#include "shell/plot_readout.h"
#include "shell/plot_view.h"
#include "shell/plot_zoom.h"

namespace halveron::shell {

bool plot_source(Application& app, model::MessageSink& window, PlotSource& source) {
  auto obs = std::make_shared<graphics::MeasuredData>();
  if (!read_graph_data(app, 1, *obs, window)) return false;
  source.sensflag = app.preferences.sensflag;
  source.sets = static_cast<int>(app.parameters.sets.size());
  source.modelled = app.execution->runs.front().result.modelled;
  source.capture_path = engine::joined(app.files.curdir, "image.bmp");
  source.draw = [&app, obs](graphics::DrawingSurface& surface, int plotpar) {
    graphics::WINDRAW(plotpar, *app.graphics, *obs, graph_options(app, app.graphics->senscurv), surface);
  };
  // Another set: its sensitivity curves and the measured data are read again.
  source.select_set = [&app, obs, &window](int senscurv) { read_graph_data(app, senscurv, *obs, window); };
  source.message = [&window](std::string_view line) { window.line(line); };
  source.draw_reach = [&app, obs](graphics::DrawingSurface& surface, int plotpar, double low, double high) {
    ReachSlice reach;
    if (slice_reach(*app.graphics, *obs, {}, low, high, reach))
      graphics::WINDRAW(plotpar, *reach.g, reach.obs, graph_options(app, app.graphics->senscurv), surface);
  };
  source.readout = [&app, obs](int plotpar, double km, double tolerance_km) {
    return readout_text(*app.graphics, plotpar, *obs, {}, km, tolerance_km);
  };
  return true;
}

void DesktopViews::plot_window(Application& app) {
  PlotSource source;
  if (!plot_source(app, frame_.text_window(), source)) return;
  WINPLOT(frame_, desktop_, std::move(source), QString::fromStdString(app.files.filetitl));
}

void DesktopViews::view_report(Application& app) {
  open_in_editor(desktop_, frame_.text_window(), app.preferences.editor, app.files.outfile);
}

void DesktopViews::view_table(Application& app) {
  open_in_editor(desktop_, frame_.text_window(), app.preferences.editor, app.files.sntfile);
}

}  // namespace halveron::shell
