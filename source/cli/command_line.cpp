/*
 * Picks the subcommand named by argv[1] out of one table and runs it, answering --version and
 * --help itself. Each row carries name, usage text, summary and function, and both the dispatch
 * loop and the help text read the rows through commands(), so a new row appears in all of them.
 * The arguments are passed on unshifted and the status of the call is returned as it is. A missing
 * or unknown command prints the usage on the error stream and gives 2.
 */
#include "cli/command_line.h"

#include <ostream>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/run_recording.h"

namespace halveron::cli {

namespace {

// The subcommands, in the order the usage lists them.
const Command kCommands[] = {
    {"run", kRunUsage, "execute a deck: report, summary, plot data files, sensitivity table", run_command},
    {"plot", kPlotUsage, "execute a deck and draw the graph of one plot record into a file", plot_command},
    {"allocate", kAllocateUsage, "the largest loads for which the DO meets its standard everywhere", allocate_command},
    {"check", kCheckUsage, "report every problem of a deck and its files, without running it", check_command},
    {"calibrate", kCalibrateUsage, "fit sensitivity codes to the measured data by bounded least squares", calibrate_command},
    {"uncertainty", kUncertaintyUsage, "Monte Carlo, Latin hypercube or first-order uncertainty of a deck's profiles",
     uncertainty_command},
    {"sensitivity", kSensitivityUsage, "Morris screening or Sobol indices: which parameters explain the DO's spread",
     sensitivity_command},
    {"replay", kReplayUsage, "check a run record's inputs, re-run its command into a new folder, compare the outputs",
     replay_command},
};

void usage(std::ostream& out) {
  out << "usage: halveron [--version | --help]\n"
         "       halveron                 (no arguments) start the desktop program\n"
         "       halveron COMMAND [--help | ARGUMENTS]\n"
         "\n"
         "Steady-state dissolved oxygen model of one river or estuary.\n"
         "\n"
         "  --version   print the program version\n"
         "  --help      print this text; `halveron COMMAND --help` prints the command's usage\n"
         "\n"
         "Options take their value as `--opt value` or `--opt=value`; `--set`, `--range` and\n"
         "`--load` may be repeated, every other option is given at most once.\n"
         "\n"
         "Every command that writes files also writes a run record beside its main output\n"
         "(DECK.run.json for run, else NAME.run.json for the first of --csv, --out, --plot):\n"
         "the inputs, settings and outputs with their SHA-256; --no-record turns it off.\n"
         "\n"
         "Commands:\n";
  for (const Command& c : commands()) {
    // Pads names to a column of 12: run has 3 letters and gets 9 spaces, uncertainty has 11 and
    // gets 1. A name of 12 or more still gets one space, since the unsigned subtraction would
    // otherwise wrap to a huge count.
    out << "  " << c.name << std::string(c.name != nullptr && std::string_view(c.name).size() < 12
                                             ? 12 - std::string_view(c.name).size()
                                             : 1,
                                         ' ')
        << c.summary << '\n';
  }
  out << '\n';
  for (const Command& c : commands()) out << c.usage << '\n';
}

}  // namespace

std::span<const Command> commands() { return kCommands; }

int command_line(int argc, char** argv, std::ostream& out, std::ostream& err) {
  // main starts the desktop when there are no arguments, so this guards other callers; argv[1]
  // must exist before it is read below.
  if (argc < 2) {
    usage(err);
    return 2;
  }
  const std::string_view command = argv[1];
  if (command == "--version") {
    out << kVersion << '\n';
    return 0;
  }
  if (command == "--help" || command == "-h") {
    usage(out);
    return 0;
  }
  for (const Command& c : commands()) {
    if (command != c.name) continue;
    // Help is looked for among all the words before the command parses them, so `halveron run DECK
    // --help` prints the usage and runs nothing, even if the other arguments are malformed.
    for (int k = 2; k < argc; ++k) {
      const std::string_view arg = argv[k];
      if (arg == "--help" || arg == "-h") {
        out << c.usage;
        return 0;
      }
    }
    // Both routes get the same argc and argv, with the command's name still at argv[1] as
    // CommandFunction requires.
    return writes_run_record(c) ? run_recorded(c, argc, argv, out, err) : c.run(argc, argv, out, err);
  }
  err << "halveron: unknown command '" << command << "'\n";
  usage(err);
  return 2;
}

}  // namespace halveron::cli
