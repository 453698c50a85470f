/*
 * Turns parsed arguments into the preferences, file names and request of one execution, and holds
 * the clock and folder that a whole command shares. A command calls take_run_options, then
 * prepare, then command_line_request. The shared state lives in file-level variables without a
 * lock: fix_command_clock and release_command_clock bracket an ordinary command, replay_in and
 * end_replay a replay. While a replay is on, current_folder answers with its folder, so relative
 * paths resolve there.
 */
#include "cli/run_setup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/files/files.h"

namespace halveron::cli {

namespace {
constexpr const char* kIniName = "halveron.ini";

// The command's clock and a replay's folder: set by the dispatcher and `halveron replay` only.
std::optional<model::LocalTime> command_time;
bool replaying = false;
std::string replay_folder;
std::string recorded_folder;

// `path` past `folder` ("" for the folder itself, "/rest" below it); false elsewhere.
bool below(const std::string& path, const std::string& folder, std::string& rest) {
  // The character after the folder must be a slash: "/a/bc" starts with "/a/b" but is not below
  // it.
  if (!path.starts_with(folder) || (path.size() > folder.size() && path[folder.size()] != '/')) return false;
  rest = path.substr(folder.size());
  return true;
}
}  // namespace

const OptionSpec kRunOptions[3] = {{"--ini", Arity::single}, {"--set", Arity::repeated}, {"--jobs", Arity::single}};

bool take_run_options(const Arguments& args, RunSetup& setup, std::string& error) {
  setup.deck = args.deck;
  setup.ini = args.value("--ini");
  setup.overrides = args.values("--set");
  return !args.given("--jobs") || jobs_value(args.value("--jobs"), setup.jobs, error);
}

std::string current_folder() {
  if (replaying) return replay_folder;
  // With an error code a failure gives an empty path instead of an exception.
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

int prepare(const RunSetup& setup, const char* command, engine::Preferences& prefs, engine::FileNames& names,
            std::ostream& err) {
  // Every path given on the command line is relative to where the command was started.
  const std::string ini = engine::absolute_path(setup.ini.empty() ? kIniName : setup.ini, current_folder());
  // Only a file named with --ini has to exist; a missing default file is no error here.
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
  if (command_time) {
    // The time is copied into the function, so the request keeps it after release_command_clock.
    rq.clock = [t = *command_time] { return t; };
  } else {
    rq.clock = fixed_clock();
  }
  rq.jobs = setup.jobs;
  return rq;
}

bool clock_value(const std::string& text, model::LocalTime& t) {
  char tail = 0;
  // The sixth conversion catches trailing text: "2026-03-04T10:30" converts five fields and
  // passes, "2026-03-04T10:30:00" converts six and fails.
  return std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &tail) == 5;
}

std::function<model::LocalTime()> fixed_clock() {
  const char* text = std::getenv("HALVERON_FIXED_CLOCK");
  model::LocalTime t;
  if (text == nullptr || !clock_value(text, t)) return {};
  return [t] { return t; };
}

CommandClock fix_command_clock(std::time_t start) {
  // A time already set, as by replay_in, is kept.
  if (!command_time) {
    if (const auto fixed = fixed_clock()) {
      command_time = fixed();
    } else {
      std::tm tm{};
      localtime_r(&start, &tm);
      // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 become 2026 and 3.
      command_time = model::LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
    }
  }
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d", command_time->year, command_time->month,
                command_time->day, command_time->hour, command_time->minute);
  return {text};
}

void release_command_clock() {
  // A replay's time stays until end_replay clears it.
  if (!replaying) command_time.reset();
}

void replay_in(const std::string& folder, const model::LocalTime& clock, const std::string& recorded) {
  replaying = true;
  replay_folder = folder;
  recorded_folder = recorded;
  command_time = clock;
}

void end_replay() {
  replaying = false;
  replay_folder.clear();
  recorded_folder.clear();
  command_time.reset();
}

std::string recorded_path(const std::string& path) {
  std::string rest;
  if (!replaying || replay_folder.empty()) return path;
  // Tested first, because "outside" is itself below the replay folder. With a replay in /r of a
  // record from /home/w, /r/outside/data/x reads /data/x and /r/d.dat reads /home/w/d.dat.
  if (below(path, replay_folder + "/outside", rest)) return rest.empty() ? "/" : rest;
  if (below(path, replay_folder, rest)) return recorded_folder + rest;
  return path;
}

}  // namespace halveron::cli
