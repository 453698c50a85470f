/*
 * Runs the loaded deck and passes its outcome to the application state and the views. The deck's
 * path decides the way: a network has its reaches run together and is represented afterwards by
 * its outlet, while a single deck goes straight to the engine. Both ways store the execution,
 * error count and run stamp in the application before calling a view, since the views read them
 * from there.
 */
#include "shell/execute.h"

#include "engine/network/network_run.h"
#include "engine/run/graph_data.h"

namespace halveron::shell {

namespace {

// A network: every reach executed, the summary in the main window, and the views of the outlet
// reach's execution.
bool execute_network(Application& app, engine::ExecutionRequest rq, model::MessageSink& window, Views& views) {
  engine::NetworkRunRequest network;
  network.network_path = rq.deck_path;
  rq.window = nullptr;
  network.reach = rq;
  // The reaches end on the pool's threads; the window is a widget: its lines come afterwards.
  const auto shared = std::make_shared<const engine::NetworkRunResult>(engine::run_network(network));
  const engine::NetworkRunResult& result = *shared;
  // From here on the lines come in a fixed order: the run's own lines, the errors among the
  // findings, then either the failure message or the summary.
  for (const std::string& line : engine::network_window_lines(result)) window.line(line);
  for (const engine::Finding& f : result.findings)
    if (f.severity == engine::Severity::error) window.line(" ***** " + f.file + ":" + std::to_string(f.line) + ": " + f.message);
  if (!result.ok()) {
    window.line(" ***** THE NETWORK WAS NOT RUN TO ITS END: " + result.message);
    return false;
  }
  for (const std::string& line : engine::network_summary(result)) window.line(line);
  const engine::ExecutionResult& outlet = result.reaches[static_cast<std::size_t>(result.network.outlet())].result;
  // The application gets its own copy of the outlet's execution; the whole network result stays
  // shared and constant for the plot window.
  auto x = std::make_shared<engine::ExecutionResult>(outlet);
  app.execution = x;
  app.nerror = x->errors;
  // Without a run there is no new stamp, so the application keeps the previous one.
  if (!x->runs.empty()) app.runstamp = x->runstamp;
  app.graphics->overlay_file[1] = x->overlay_file;
  views.base_run(app);
  if (app.preferences.viewflag && app.preferences.grafflag) views.network_plot_window(app, shared);
  return true;
}

}  // namespace

bool execute_deck(Application& app, model::MessageSink& window, Views& views) {
  engine::ExecutionRequest rq = engine::request_for(app.preferences, app.files);
  if (engine::is_network_path(rq.deck_path)) {
    rq.base_folder = app.start_folder;
    rq.clock = app.clock;
    rq.version = app.version;
    rq.orgname = app.orgname;
    return execute_network(app, rq, window, views);
  }
  rq.base_folder = app.start_folder;
  rq.window = &window;
  rq.clock = app.clock;
  rq.version = app.version;
  rq.orgname = app.orgname;
  auto x = std::make_shared<engine::ExecutionResult>(engine::execute(rq));
  app.execution = x;
  app.nerror = x->errors;
  // Parameters are taken over only from an execution that ran with the sensitivity preference on;
  // otherwise the application's stay as they were.
  if (app.preferences.sensflag && x->ran()) app.parameters = x->parameters;
  if (!x->runs.empty()) app.runstamp = x->runstamp;
  if (x->base_ok()) {
    app.graphics->overlay_file[1] = x->overlay_file;
    views.base_run(app);
  }
  if (!x->closing) return false;  // no deck, or one that would be overwritten: nothing to show
  const Preferences& p = app.preferences;
  if (p.viewflag && p.grafflag && x->normal) {
    // The plot window expects the graph data of set 1 to be loaded already, so this comes before
    // the call.
    engine::load_graph_data(*x, 1, *app.graphics);
    views.plot_window(app);
  }
  // Unlike the plot, the report and the table do not need a normal end, so an execution that
  // stopped with errors can still show them.
  if (p.viewflag && p.voutflag) views.view_report(app);
  if (p.viewflag && p.vsenflag) views.view_table(app);
  return x->normal;
}

}  // namespace halveron::shell
