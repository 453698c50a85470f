#pragma once
// The command line: `halveron --version`, `halveron --help`, and the subcommands.

#include <iosfwd>

namespace halveron::shell {

inline constexpr const char* kVersion = "HALVERON Version 1.15";

// Runs the command line; returns the exit status. `argc` counts the program name.
int command_line(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace halveron::shell
