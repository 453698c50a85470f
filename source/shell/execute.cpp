#include "shell/execute.h"

#include "engine/run/graph_data.h"

namespace halveron::shell {

bool XQT(Application& app, model::MessageSink& window, Views& views) {
  engine::ExecutionRequest rq = engine::request_for(app.preferences, app.files);
  rq.base_folder = app.start_folder;
  rq.window = &window;
  rq.clock = app.clock;
  rq.version = app.version;
  rq.orgname = app.orgname;
  auto x = std::make_shared<engine::ExecutionResult>(engine::execute(rq));
  app.execution = x;
  app.nerror = x->errors;
  if (app.preferences.sensflag && x->ran()) app.parameters = x->parameters;
  if (!x->runs.empty()) app.runstamp = x->runstamp;
  if (x->base_ok()) {
    app.graphics->overlay_file[1] = x->overlay_file;
    views.base_run(app);
  }
  if (!x->closing) return false;  // no deck, or one that would be overwritten: nothing to show
  const Preferences& p = app.preferences;
  if (p.viewflag && p.grafflag && x->normal) {
    engine::load_graph_data(*x, 1, *app.graphics);
    views.plot_window(app);
  }
  if (p.viewflag && p.voutflag) views.view_report(app);
  if (p.viewflag && p.vsenflag) views.view_table(app);
  return x->normal;
}

}  // namespace halveron::shell
