#pragma once
// `halveron calibrate`: the front end of the engine's calibration.

#include <iosfwd>
#include <string>
#include <vector>

namespace halveron::shell {

// `args` are the words after "calibrate". Exit status 0 when the fit ended and every output
// was written; 1 when the deck, the measured data, the fit or an output failed; 2 for
// arguments that are not a valid command.
int calibrate_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char* const kCalibrateUsage;

}  // namespace halveron::shell
