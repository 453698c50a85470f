#pragma once
// A graph of an execution, as the plot window and `halveron plot` draw it: the read-back arrays
// filled from the runs in memory, the options from the preferences, the measured data read.

#include <string>

#include "engine/run/execution.h"
#include "graphics/graph_renderer.h"
#include "graphics/graphics_state.h"
#include "graphics/measured_data.h"

namespace halveron::engine {

// The base run's profiles into plot_data, and with sensitivity the first two runs of set
// `senscurv` into sens_curve with the run values of the sets up to it, as the plot files read
// back would give them (rates of 0 or below at the first point take the second point's value).
// Also the deck title and the conservative group's unit. The base run must have ended normally.
void load_graph_data(const ExecutionResult& x, int senscurv, graphics::GraphicsState& g);

// The graph switches, colours and header values for set `senscurv`.
graphics::GraphOptions graph_options(const Preferences& p, const ExecutionResult& x, const std::string& version,
                                     int senscurv);

// The measured-data file named after HALT, relative to the deck's folder; messages go to
// `window` and are appended to the report. Returns the number of problems reported.
int read_measured_data(const ExecutionResult& x, graphics::MeasuredData& obs, model::MessageSink* window);

}  // namespace halveron::engine
