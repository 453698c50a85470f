#pragma once
// What the subcommands that execute a deck share: the options of `run` (--ini, --set, --jobs),
// the preferences as start-up reads them, the deck's names, the window lines on the standard
// output, and the fixed clock of the regression tests.

#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "engine/run/execution.h"

namespace halveron::cli {

struct RunSetup {
  std::string deck;
  std::string ini;
  std::vector<std::string> overrides;
  int jobs = 0;  // 0: one worker per core
};

// The options every command that executes a deck takes: --ini FILE, --set KEY=VALUE (repeated),
// --jobs N.
extern const OptionSpec kRunOptions[3];

// The deck and the options of kRunOptions from `args`; false, with the reason, for a bad value.
bool take_run_options(const Arguments& args, RunSetup& setup, std::string& error);

// The directory the command was started in, absolute: where every relative path given on the
// command line starts. The engine is handed it; it never reads the current directory itself.
std::string current_folder();

// The preferences (defaults, then the INI file of the start directory or --ini FILE, then the
// overrides) and the deck's names. 0, or with "halveron COMMAND: ..." on `err` the exit
// status: 1 when the --ini file cannot be read, 2 for an override that is wrong.
int prepare(const RunSetup& setup, const char* command, engine::Preferences& prefs, engine::FileNames& names,
            std::ostream& err);

// The request of an execution from the command line: lines to `window`, the fixed clock if set.
engine::ExecutionRequest command_line_request(const engine::Preferences& prefs, const engine::FileNames& names,
                                              const RunSetup& setup, model::MessageSink& window);

// Main-window lines go to the standard output as they arise.
class StreamSink : public model::MessageSink {
 public:
  explicit StreamSink(std::ostream& out) : out_(out) {}
  void line(std::string_view text) override { out_ << text << '\n' << std::flush; }

 private:
  std::ostream& out_;
};

// HALVERON_FIXED_CLOCK=YYYY-MM-DDTHH:MM stamps every run with that time instead of the local
// time, so that reports compare byte for byte in the regression tests. Unset or malformed: the
// local time.
std::function<model::LocalTime()> fixed_clock();

// The clock of the command being run: every report of one command is stamped with one time,
// the one its run record keeps, so that a replay stamps them alike. That time is the replay's,
// else HALVERON_FIXED_CLOCK's, else the start's minute; "YYYY-MM-DDTHH:MM" in `text`.
struct CommandClock {
  std::string text;
};
CommandClock fix_command_clock(std::time_t start);
void release_command_clock();

// A replay runs its command as if started in `folder` at `clock` (the record's time), until
// end_replay(); `recorded` is the record's folder, whose inputs were copied into `folder` (those
// outside it into `folder`/outside). Nothing changes the process's current directory.
void replay_in(const std::string& folder, const model::LocalTime& clock, const std::string& recorded);
void end_replay();
// A path as the recorded run named it: during a replay, a path in the replay's folder reads as
// the one it was copied from, so that a graph drawing its deck's path is drawn as recorded.
// Otherwise, and for a path elsewhere, `path` itself.
std::string recorded_path(const std::string& path);
// "YYYY-MM-DDTHH:MM" as a time; false when malformed.
bool clock_value(const std::string& text, model::LocalTime& t);

}  // namespace halveron::cli
