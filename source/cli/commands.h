#pragma once
// The subcommands of the command line. A new subcommand is one file of its own in this folder
// defining its function and usage text, declared here, and one row of kCommands in
// command_line.cpp.

#include <iosfwd>
#include <span>

namespace halveron::cli {

// Runs the subcommand; argv[0] is the program, argv[1] the subcommand's name. Returns the exit
// status: 0 success, 1 a failure of the work, 2 a malformed command line.
using CommandFunction = int (*)(int argc, char** argv, std::ostream& out, std::ostream& err);

struct Command {
  const char* name;
  const char* usage;    // the synopsis and options, printed by `halveron NAME --help`
  const char* summary;  // one line for `halveron --help`
  CommandFunction run;
};

std::span<const Command> commands();

extern const char* const kRunUsage;
int run_command(int argc, char** argv, std::ostream& out, std::ostream& err);

extern const char* const kPlotUsage;
int plot_command(int argc, char** argv, std::ostream& out, std::ostream& err);

extern const char* const kAllocateUsage;
int allocate_command(int argc, char** argv, std::ostream& out, std::ostream& err);

extern const char* const kCheckUsage;
int check_command(int argc, char** argv, std::ostream& out, std::ostream& err);

extern const char* const kCalibrateUsage;
int calibrate_command(int argc, char** argv, std::ostream& out, std::ostream& err);

extern const char* const kUncertaintyUsage;
int uncertainty_command(int argc, char** argv, std::ostream& out, std::ostream& err);

extern const char* const kSensitivityUsage;
int sensitivity_command(int argc, char** argv, std::ostream& out, std::ostream& err);

extern const char* const kReplayUsage;
int replay_command(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace halveron::cli
