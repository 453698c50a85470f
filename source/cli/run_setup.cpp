#include "cli/run_setup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/files/files.h"

namespace halveron::cli {

namespace {
constexpr const char* kIniName = "halveron.ini";
}  // namespace

const OptionSpec kRunOptions[3] = {{"--ini", Arity::single}, {"--set", Arity::repeated}, {"--jobs", Arity::single}};

bool take_run_options(const Arguments& args, RunSetup& setup, std::string& error) {
  setup.deck = args.deck;
  setup.ini = args.value("--ini");
  setup.overrides = args.values("--set");
  return !args.given("--jobs") || jobs_value(args.value("--jobs"), setup.jobs, error);
}

std::string current_folder() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

int prepare(const RunSetup& setup, const char* command, engine::Preferences& prefs, engine::FileNames& names,
            std::ostream& err) {
  // Every path given on the command line is relative to where the command was started.
  const std::string ini = engine::absolute_path(setup.ini.empty() ? kIniName : setup.ini, current_folder());
  if (!setup.ini.empty() && !engine::file_exists(ini)) {
    err << "halveron " << command << ": cannot read the preferences file " << ini << '\n';
    return 1;
  }
  prefs = engine::read_preferences(ini, false);
  std::string error;
  for (const std::string& o : setup.overrides) {
    if (!engine::apply_override(prefs, o, error)) {
      err << "halveron " << command << ": " << error << '\n';
      return 2;
    }
  }
  names = engine::FileNames{};
  names.curdir = current_folder();
  if (!setup.deck.empty()) {
    names.datafile = setup.deck;
    engine::derive_file_names(names, names.curdir);
  }
  return 0;
}

engine::ExecutionRequest command_line_request(const engine::Preferences& prefs, const engine::FileNames& names,
                                              const RunSetup& setup, model::MessageSink& window) {
  engine::ExecutionRequest rq = engine::request_for(prefs, names);
  rq.base_folder = current_folder();
  rq.window = &window;
  rq.clock = fixed_clock();
  rq.jobs = setup.jobs;
  return rq;
}

std::function<model::LocalTime()> fixed_clock() {
  const char* text = std::getenv("HALVERON_FIXED_CLOCK");
  model::LocalTime t;
  char tail = 0;
  if (text == nullptr || std::sscanf(text, "%4d-%2d-%2dT%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                                     &tail) != 5) {
    return {};
  }
  return [t] { return t; };
}

}  // namespace halveron::cli
