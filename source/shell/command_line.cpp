#include "shell/command_line.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/sensitivity_table.h"
#include "platform/file_system.h"
#include "shell/application.h"
#include "shell/execute.h"
#include "shell/profiles.h"

namespace halveron::shell {

namespace {
constexpr const char* kUsage =
    "usage: halveron [--version | --help]\n"
    "       halveron run DECK [--ini FILE] [--set KEY=VALUE]... [--profiles FILE.csv]\n"
    "\n"
    "Steady-state dissolved oxygen model of one river or estuary.\n"
    "\n"
    "  --version   print the program version\n"
    "  --help      print this text\n"
    "  run         execute DECK: the report (DECK's name with .out), the summary, the\n"
    "              plot data files and, with sensflag=T, the sensitivity table (.snt);\n"
    "              exit status 0 when the execution terminated normally, 1 otherwise\n"
    "    --ini FILE          preferences from FILE instead of ./halveron.ini (never written)\n"
    "    --set KEY=VALUE     one preference for this run only, as the INI file writes it\n"
    "    --profiles FILE.csv the base run's profiles, one row per junction\n";

struct RunOptions {
  std::string deck;
  std::string ini;
  std::vector<std::string> overrides;
  std::string profiles;
};

// Main-window lines go to the standard output as they arise.
class StreamSink : public model::MessageSink {
 public:
  explicit StreamSink(std::ostream& out) : out_(out) {}
  void line(std::string_view text) override { out_ << text << std::endl; }

 private:
  std::ostream& out_;
};

// No windows on the command line; the base run's profiles are kept when asked for.
class CommandLineViews : public Views {
 public:
  explicit CommandLineViews(bool want_profiles) : want_profiles_(want_profiles) {}
  void base_run(const Application& app) override {
    if (want_profiles_) csv_ = profiles_csv(*app.model, *app.graphics);
  }
  const std::string& csv() const { return csv_; }

 private:
  bool want_profiles_;
  std::string csv_;
};

// False, with the reason in `error`, when the arguments are not a valid run command.
bool parse_run(int argc, char** argv, RunOptions& options, std::string& error) {
  bool have_deck = false;
  for (int k = 2; k < argc; ++k) {
    const std::string_view arg = argv[k];
    const bool takes_value = arg == "--ini" || arg == "--set" || arg == "--profiles";
    if (takes_value) {
      if (k + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      const std::string value = argv[++k];
      if (arg == "--ini") options.ini = value;
      if (arg == "--set") options.overrides.push_back(value);
      if (arg == "--profiles") options.profiles = value;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option '" + std::string(arg) + "'";
      return false;
    } else if (have_deck) {
      error = "more than one deck given";
      return false;
    } else {
      options.deck = std::string(arg);
      have_deck = true;
    }
  }
  return true;
}

int run_command(int argc, char** argv, std::ostream& out, std::ostream& err) {
  RunOptions options;
  std::string error;
  if (!parse_run(argc, argv, options, error)) {
    err << "halveron run: " << error << '\n';
    return 2;
  }
  // Every path given on the command line is relative to where the command was started.
  const std::string start = platform::current_directory();
  const std::string ini = platform::absolute_path(options.ini.empty() ? kIniName : options.ini);
  if (!options.ini.empty() && !platform::file_exists(ini)) {
    err << "halveron run: cannot read the preferences file " << ini << '\n';
    return 2;
  }
  const std::string profiles = options.profiles.empty() ? std::string() : platform::absolute_path(options.profiles);

  Application app;
  app.files.curdir = start;
  app.inifile = ini;
  app.preferences = GETPREF(ini, false);
  for (const std::string& o : options.overrides) {
    if (!apply_override(app.preferences, o, error)) {
      err << "halveron run: " << error << '\n';
      return 2;
    }
  }
  if (!options.deck.empty()) {
    app.files.datafile = platform::absolute_path(options.deck);
    NAMEFILES(app.files);
  }

  StreamSink window(out);
  CommandLineViews views(!profiles.empty());
  if (!XQT(app, window, views)) return 1;
  if (!profiles.empty() && !platform::replace_file(profiles, views.csv())) {
    int nerror = 0;
    model::cannot_write(&window, profiles, nerror);
    return 1;
  }
  return 0;
}

}  // namespace

int command_line(int argc, char** argv, std::ostream& out, std::ostream& err) {
  if (argc < 2) {
    err << kUsage;
    return 2;
  }
  std::string_view command = argv[1];
  if (command == "--version") {
    out << kVersion << '\n';
    return 0;
  }
  if (command == "--help" || command == "-h") {
    out << kUsage;
    return 0;
  }
  if (command == "run") return run_command(argc, argv, out, err);
  err << "halveron: unknown command '" << command << "'\n" << kUsage;
  return 2;
}

}  // namespace halveron::shell
