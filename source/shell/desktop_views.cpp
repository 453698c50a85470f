/*
 * Prepares what a plot window needs after an execution and opens it, or opens the report or table
 * in the editor. A PlotSource is filled with plain values and with functions that draw, read out a
 * position and switch the set or view. These functions work on the Application's graph data, so a
 * switch reloads that data and the next drawing uses it. A network adds numbered views, for its
 * reaches and for paths to the outlet.
 */
#include "shell/desktop_views.h"

#include <memory>

#include "engine/files/files.h"
#include "engine/network/network_graph.h"
#include "engine/run/graph_data.h"
#include "graphics/graph_renderer.h"
#include "graphics/measured_data.h"
#include "shell/desktop_main_window.h"
#include "shell/editor_commands.h"
#include "shell/plot_readout.h"
#include "records/record.h"
#include "shell/plot_view.h"
#include "shell/plot_zoom.h"

namespace halveron::shell {

bool plot_source(Application& app, model::MessageSink& window, PlotSource& source) {
  // Shared because the source's functions keep using it after this function returns. `app` and
  // `window` are held by reference and must outlive the source.
  auto obs = std::make_shared<graphics::MeasuredData>();
  // Set 1 is loaded at once so that the first drawing has data; when that fails no plot window
  // opens.
  if (!read_graph_data(app, 1, *obs, window)) return false;
  source.sensflag = app.preferences.sensflag;
  source.sets = static_cast<int>(app.parameters.sets.size());
  // Reads the first run, so the execution must hold at least one.
  source.modelled = app.execution->runs.front().result.modelled;
  source.capture_path = engine::joined(app.files.curdir, "image.bmp");
  source.deck = std::string(records::trimmed(app.files.datafile));
  // The set number is read from app.graphics at each drawing instead of being fixed here.
  source.draw = [&app, obs](graphics::DrawingSurface& surface, int plotpar) {
    graphics::draw_graph(plotpar, *app.graphics, *obs, graph_options(app, app.graphics->senscurv), surface);
  };
  // Another set: its sensitivity curves and the measured data are read again.
  source.select_set = [&app, obs, &window](int senscurv) { read_graph_data(app, senscurv, *obs, window); };
  source.message = [&window](std::string_view line) { window.line(line); };
  source.draw_view = [&app, obs](graphics::DrawingSurface& surface, int plotpar, const GraphView& view) {
    draw_view(surface, plotpar, view, *app.graphics, *obs, graph_options(app, app.graphics->senscurv));
  };
  source.readout = [&app, obs](int plotpar, double km, double tolerance_km) {
    return readout_text(*app.graphics, plotpar, *obs, {}, km, tolerance_km);
  };
  return true;
}

bool network_plot_source(Application& app, model::MessageSink& window,
                         std::shared_ptr<const engine::NetworkRunResult> result, PlotSource& source) {
  const engine::Network& n = result->network;
  std::vector<int> paths;  // the reaches whose path to the outlet is a view of its own
  for (int r = 0; r < n.size(); ++r) {
    source.views.push_back("reach " + n.reach(r).name);
    // The outlet and any other reach without a `main` get no path view, so an entry's position in
    // `paths` can differ from its reach number.
    if (n.reach(r).main >= 0) paths.push_back(r);
  }
  // A loop of its own, so that the path views follow all the reach views; the lookup in `load`
  // relies on that order.
  for (int r : paths) source.views.push_back("path from " + n.reach(r).name + " to the outlet");
  auto obs = std::make_shared<graphics::MeasuredData>();
  struct Shown {
    int view = 0;
    int set = 1;  // the sensitivity set, the same in every reach
  };
  // One object for the switching and drawing functions: a new view keeps the chosen set, and a new
  // set keeps the chosen view.
  auto shown = std::make_shared<Shown>();
  // A reach's own execution, or the path's profile with the outlet's execution for the header;
  // each with the curves of the set shown.
  const auto load = [&app, &window, result, obs, paths, shown] {
    const engine::Network& net = result->network;
    const bool path = shown->view >= net.size();
    // With 3 reaches and paths {0, 2}, views 0 to 2 are the reaches, view 3 is paths[0], reach 0,
    // and view 4 is paths[1], reach 2.
    const int reach = path ? paths[static_cast<std::size_t>(shown->view - net.size())] : shown->view;
    const engine::ExecutionResult& x = result->reaches[static_cast<std::size_t>(path ? net.outlet() : reach)].result;
    // A copy, so the shared network result stays untouched while app.execution is replaced at each
    // switch.
    app.execution = std::make_shared<engine::ExecutionResult>(x);
    if (path) {
      if (!engine::load_path_graph(*result, reach, *app.graphics, *obs, &window, shown->set))
        window.line(" ***** THE PATH HOLDS MORE POINTS THAN A GRAPH CAN SHOW");
    } else {
      engine::load_graph_data(x, shown->set, *app.graphics);
      engine::read_measured_data(x, *obs, &window);
    }
    // On a path this is the outlet's value, since `x` is then the outlet's execution.
    return x.runs.front().result.modelled;
  };
  source.select_view = [load, shown](int view) {
    shown->view = view;
    return load();
  };
  source.select_set = [load, shown](int set) {
    shown->set = set;
    load();
  };
  const engine::ExecutionResult& outlet = result->reaches[static_cast<std::size_t>(n.outlet())].result;
  // Sensitivity curves need the preference and more than one run in the outlet's execution.
  source.sensflag = app.preferences.sensflag && outlet.runs.size() > 1;
  source.sets = static_cast<int>(outlet.parameters.sets.size());
  source.view = n.outlet();
  // Must follow the assignment of select_view above. The call loads the outlet's data, so the
  // first drawing does not show what an earlier plot left in app.graphics.
  source.modelled = source.select_view(source.view);
  source.capture_path = engine::joined(app.files.curdir, "image.bmp");
  source.deck = std::string(records::trimmed(app.files.datafile));
  // The set comes from `shown`, which select_set updates, and not from app.graphics as for a
  // single deck.
  source.draw = [&app, obs, shown](graphics::DrawingSurface& surface, int plotpar) {
    graphics::draw_graph(plotpar, *app.graphics, *obs, graph_options(app, shown->set), surface);
  };
  source.message = [&window](std::string_view line) { window.line(line); };
  source.draw_view = [&app, obs, shown](graphics::DrawingSurface& surface, int plotpar, const GraphView& view) {
    draw_view(surface, plotpar, view, *app.graphics, *obs, graph_options(app, shown->set));
  };
  source.readout = [&app, obs](int plotpar, double km, double tolerance_km) {
    return readout_text(*app.graphics, plotpar, *obs, {}, km, tolerance_km);
  };
  return true;
}

void DesktopViews::network_plot_window(Application& app, std::shared_ptr<const engine::NetworkRunResult> result) {
  PlotSource source;
  // Copied first because `result` is moved away in the next statement and could no longer be read
  // there.
  const auto outlet = std::make_shared<engine::ExecutionResult>(
      result->reaches[static_cast<std::size_t>(result->network.outlet())].result);
  if (!network_plot_source(app, frame_.text_window(), std::move(result), source)) return;
  show_plot_window(frame_, desktop_, std::move(source), QString::fromStdString(app.files.filetitl));
  app.execution = outlet;  // the views chosen in the window leave the outlet's execution
}

void DesktopViews::plot_window(Application& app) {
  PlotSource source;
  // When the graph data cannot be read, the execution ends without a plot.
  if (!plot_source(app, frame_.text_window(), source)) return;
  show_plot_window(frame_, desktop_, std::move(source), QString::fromStdString(app.files.filetitl));
}

void DesktopViews::view_report(Application& app) {
  open_in_editor(desktop_, frame_.text_window(), app.preferences.editor, app.files.outfile);
}

void DesktopViews::view_table(Application& app) {
  open_in_editor(desktop_, frame_.text_window(), app.preferences.editor, app.files.sntfile);
}

}  // namespace halveron::shell
