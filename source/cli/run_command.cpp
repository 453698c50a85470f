// halveron run: one execution of a deck from the shell.

#include <ostream>
#include <string>

#include "cli/commands.h"
#include "cli/network_run.h"
#include "cli/run_setup.h"
#include "engine/network/network.h"
#include "engine/files/files.h"
#include "engine/files/new_file.h"

namespace halveron::cli {

const char* const kRunUsage =
    "usage: halveron run DECK [--ini FILE] [--set KEY=VALUE]... [--jobs N] [--profiles FILE.csv]\n"
    "                    [--force]\n"
    "  Executes DECK: the report (DECK's name with .out), the summary, the kept plot data files\n"
    "  (plotflag=T) and, with sensflag=T, the sensitivity runs and table (.snt), beside DECK.\n"
    "  With sensflag=T the deck, DECK.sen and the measured data are checked first, and an\n"
    "  error there ends it before any run. Exit status 0 when the execution terminated\n"
    "  normally, 1 otherwise, 2 for a bad command.\n"
    "    --ini FILE          preferences from FILE instead of ./halveron.ini (never written)\n"
    "    --set KEY=VALUE     one preference for this run only, as the INI file writes it\n"
    "    --jobs N            sensitivity runs on N threads (default 0: one per core)\n"
    "    --profiles FILE.csv the base run's profiles, one row per junction\n"
    "    --force             replace an existing --profiles file (the deck never)\n";

// Everything that can be refused from the command line is refused first, with status 2; then the
// preferences are read, and only then does anything execute. A network takes its own path after
// prepare, a single deck goes through engine::execute.
int run_command(int argc, char** argv, std::ostream& out, std::ostream& err) {
  static const OptionSpec kOwn[] = {{"--profiles", Arity::single}, {"--force", Arity::flag}};
  Arguments args;
  RunSetup setup;
  std::string error;
  // Without a deck the execution itself says that no file has been loaded.
  if (!parse_arguments(argc, argv, joined({kRunOptions, kOwn}), args, error, false) ||
      !take_run_options(args, setup, error)) {
    err << "halveron run: " << error << '\n';
    return 2;
  }
  const std::string here = current_folder();
  // An empty string stands for "not given" in all that follows, so every later test asks
  // profiles.empty() and not the option.
  const std::string profiles = args.given("--profiles") ? engine::absolute_path(args.value("--profiles"), here) : "";
  const std::vector<std::string> inputs = {setup.deck.empty() ? std::string() : engine::absolute_path(setup.deck, here)};
  // Tested with the deck as the input to protect and without a look at --force, which lifts only
  // the next check.
  if (!profiles.empty() && !engine::destination_allowed(profiles, inputs, error)) {
    err << "halveron run: " << error << '\n';
    return 2;
  }
  if (!profiles.empty() && !args.given("--force") && engine::file_exists(profiles)) {
    err << "halveron run: --profiles " << profiles << " exists (give --force to replace it)\n";
    return 2;
  }
  engine::Preferences prefs;
  engine::FileNames names;
  // prepare has already written its message, so its status is passed on unchanged.
  if (const int failed = prepare(setup, "run", prefs, names, err); failed != 0) return failed;
  if (engine::is_network_path(setup.deck)) return run_network_command(setup, prefs, profiles, out, err);
  // The request keeps a pointer to this sink, so it has to outlive the execute call below.
  StreamSink window(out);
  engine::ExecutionRequest rq = command_line_request(prefs, names, setup, window);
  if (!profiles.empty()) rq.write.profiles_csv = profiles;
  // Anything but a normal end gives 1; 2 is kept for a command that was refused.
  return engine::execute(rq).normal ? 0 : 1;
}

}  // namespace halveron::cli
