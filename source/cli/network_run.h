#pragma once
// `halveron run RIVER.net`: the execution of every reach of a network, from the same
// preferences and options as a deck's run.

#include <ostream>
#include <string>

#include "cli/run_setup.h"
#include "engine/deck/preferences.h"

namespace halveron::cli {

// The findings of the check (warnings and notes; errors refuse the run), each reach's window
// lines, then the network summary. 0 when every reach terminated normally, 1 otherwise.
int run_network_command(const RunSetup& setup, const engine::Preferences& prefs, const std::string& profiles,
                        std::ostream& out, std::ostream& err);

}  // namespace halveron::cli
