#pragma once
// A graph of the last execution, as the plot window shows it: the options from the
// preferences, the graph data of a sensitivity set and the measured data.

#include "engine/run/graph_data.h"
#include "graphics/graph_renderer.h"
#include "graphics/measured_data.h"
#include "model/run.h"
#include "shell/application.h"

namespace halveron::shell {

// A graph as the desktop shows it: a legend of every series, labels kept clear of the
// curves and of each other, margins only as wide as their texts need.
void on_screen(graphics::GraphOptions& options);

// The graph switches, colours and header values of `app`, for sensitivity set `senscurv`,
// on screen.
graphics::GraphOptions graph_options(const Application& app, int senscurv);

// Loads the graph data of set `senscurv` of the last execution and reads the measured data
// (read_observations, whose messages go to `window` and the report). False when there is no execution
// whose base run ended normally.
bool read_graph_data(Application& app, int senscurv, graphics::MeasuredData& obs, model::MessageSink& window);

}  // namespace halveron::shell
