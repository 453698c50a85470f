#pragma once
// The graphs of a network: the path from a reach's headwater down to the outlet as one
// profile, each reach's part of it placed by its distance from the outlet's downstream end,
// the confluences marked and the measured data of the reaches on the path moved with them.

#include "engine/network/network_run.h"
#include "graphics/graphics_state.h"
#include "graphics/measured_data.h"

namespace halveron::engine {

// The path from reach `from` to the outlet into the read-back arrays of `g` (distances in km
// from the outlet's downstream end) and its measured data and confluence markers into `obs`;
// the measured-data files' messages go to `window`. With `senscurv` (1 and up) the curves of
// that sensitivity set too, each reach's part from that reach's runs of the set, as a deck's
// graph has them; 0: the base runs only. Every reach on the path must have run normally.
// False when the path holds more points than a graph can (nothing is loaded then).
bool load_path_graph(const NetworkRunResult& result, int from, graphics::GraphicsState& g,
                     graphics::MeasuredData& obs, model::MessageSink* window, int senscurv = 0);

}  // namespace halveron::engine
