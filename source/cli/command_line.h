#pragma once
// The command line: `halveron --version`, `halveron --help`, and the subcommands of
// cli/commands.h. It links no Qt; drawing an image goes through graphics::write_image.

#include <iosfwd>

namespace halveron::cli {

inline constexpr const char* kVersion = "HALVERON Version 1.15";

// Runs the command line; returns the exit status. `argc` counts the program name.
int command_line(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace halveron::cli
