#include "cli/run_setup.h"

#include <cstdio>
#include <cstdlib>

#include "engine/files/files.h"

namespace halveron::cli {

namespace {
constexpr const char* kIniName = "halveron.ini";
}  // namespace

int take_run_option(int argc, char** argv, int& k, RunSetup& setup, std::string& error) {
  const std::string_view arg = argv[k];
  if (arg != "--ini" && arg != "--set" && arg != "--jobs") return 0;
  if (k + 1 >= argc) {
    error = std::string(arg) + " needs a value";
    return -1;
  }
  const std::string value = argv[++k];
  if (arg == "--ini") setup.ini = value;
  if (arg == "--set") setup.overrides.push_back(value);
  if (arg == "--jobs") {
    char tail = 0;
    if (std::sscanf(value.c_str(), "%d%c", &setup.jobs, &tail) != 1 || setup.jobs < 0 || setup.jobs > 1024) {
      error = "invalid value '" + value + "' of --jobs (a number of threads from 0 to 1024, 0: one per core)";
      return -1;
    }
  }
  return 1;
}

bool prepare(const RunSetup& setup, const char* command, engine::Preferences& prefs, engine::FileNames& names,
             std::ostream& err) {
  // Every path given on the command line is relative to where the command was started.
  const std::string ini = engine::absolute_path(setup.ini.empty() ? kIniName : setup.ini);
  if (!setup.ini.empty() && !engine::file_exists(ini)) {
    err << "halveron " << command << ": cannot read the preferences file " << ini << '\n';
    return false;
  }
  prefs = engine::GETPREF(ini, false);
  std::string error;
  for (const std::string& o : setup.overrides) {
    if (!engine::apply_override(prefs, o, error)) {
      err << "halveron " << command << ": " << error << '\n';
      return false;
    }
  }
  names = engine::FileNames{};
  names.curdir = engine::current_directory();
  if (!setup.deck.empty()) {
    names.datafile = setup.deck;
    engine::NAMEFILES(names);
  }
  return true;
}

engine::ExecutionRequest command_line_request(const engine::Preferences& prefs, const engine::FileNames& names,
                                              const RunSetup& setup, model::MessageSink& window) {
  engine::ExecutionRequest rq = engine::request_for(prefs, names);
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
