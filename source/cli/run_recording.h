#pragma once
// The run record of a command that writes files: its inputs and settings gathered from its
// command line before it runs, its outputs found after it ran (every file new or replaced in
// the folders it writes in), written beside its main output. `--no-record`, taken here before
// the command sees its words, turns it off.

#include <iosfwd>

#include "cli/commands.h"

namespace halveron::cli {

// Whether `command` writes files and so a run record.
bool writes_run_record(const Command& command);

// Runs `command` on argv and writes its record; the command's exit status, or 2 when the
// record's place holds a file that is not a run record (then nothing runs).
int run_recorded(const Command& command, int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace halveron::cli
