#pragma once
// `halveron uncertainty DECK --spec FILE ...`: the command-line front end of the engine's
// uncertainty analysis.

#include <ostream>

namespace halveron::shell {

// argv[1] is "uncertainty". Returns the exit status: 0 done, 1 the analysis ended with
// errors, 2 a bad command line or parameter file (nothing run).
int uncertainty_command(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace halveron::shell
