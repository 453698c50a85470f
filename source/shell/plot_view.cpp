/*
 * Gathers what a graph of the last execution needs: its options with the on-screen switches set,
 * its curves and its measured data.
 */
#include "shell/plot_view.h"

namespace halveron::shell {

void on_screen(graphics::GraphOptions& options) {
  options.legend = true;
  options.clear_labels = true;
  options.tight_margins = true;
}

graphics::GraphOptions graph_options(const Application& app, int senscurv) {
  // An empty result takes the place of a missing execution, so options can be built before a run.
  static const engine::ExecutionResult none;
  graphics::GraphOptions options = engine::graph_options(app.preferences, app.execution ? *app.execution : none, app.version, senscurv);
  on_screen(options);
  return options;
}

bool read_graph_data(Application& app, int senscurv, graphics::MeasuredData& obs, model::MessageSink& window) {
  if (!app.execution || !app.execution->base_ok()) return false;
  engine::load_graph_data(*app.execution, senscurv, *app.graphics);
  app.nerror += engine::read_measured_data(*app.execution, obs, &window);
  return true;
}

}  // namespace halveron::shell
