#pragma once
// `halveron check DECK [--obs FILE] [--sen FILE] [--format text|json]`: the deck's problems
// without running it.

#include <iosfwd>

namespace halveron::shell {

inline constexpr const char* kCheckUsage =
    "       halveron check DECK [--obs FILE] [--sen FILE] [--format text|json]\n"
    "  check       read DECK, its measured-data file (named after HALT, or --obs) and its\n"
    "              sensitivity parameter file (DECK.sen, or --sen) without running the model\n"
    "              or writing any file; print every problem as FILE:LINE:COLUMN: error|warning:\n"
    "              message, the card and a caret under the columns (--format json: a list\n"
    "              of objects); exit status 0 without errors, 1 with errors\n";

// `argv[1]` is "check". Exit status 0, 1, or 2 for a malformed command line.
int check_command(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace halveron::shell
