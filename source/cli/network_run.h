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
// What `halveron plot` draws, and how large.
struct PlotRequest {
  int record = 5;
  int sens_set = 1;
  bool sens_set_given = false;
  std::string out;
  int width = 1600;
  int height = 1000;
  std::string reach;  // a network: the graph of this reach
  std::string path;   // a network: the path from this reach's headwater to the outlet
};

int run_network_command(const RunSetup& setup, const engine::Preferences& prefs, const std::string& profiles,
                        std::ostream& out, std::ostream& err);

// `halveron plot RIVER.net`: the network's run, then the graph of one reach or one path. 0 when
// the graph was written.
int plot_network_command(const RunSetup& setup, const engine::Preferences& prefs, const PlotRequest& request,
                         std::ostream& out, std::ostream& err);

}  // namespace halveron::cli
