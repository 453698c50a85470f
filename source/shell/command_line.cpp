/*
 * Picks the subcommand from the first argument and carries out run and plot here, handing
 * uncertainty to its own function. Both commands go the same way: parse the arguments, make the
 * output path absolute, let prepare load the preferences and name the deck, then call XQT with a
 * message sink and a Views object that collects or draws the result. The order matters because
 * prepare may change the current directory. Status 2 stands for a request that cannot be carried
 * out as given, 1 for an execution or output that failed.
 */
#include "shell/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/sensitivity_table.h"
#include "platform/file_system.h"
#include "platform/painter_surface.h"
#include "shell/application.h"
#include "shell/execute.h"
#include "shell/plot_view.h"
#include "shell/profiles.h"
#include "shell/uncertainty_command.h"

namespace halveron::shell {

namespace {
constexpr const char* kUsage =
    "usage: halveron [--version | --help]\n"
    "       halveron                      (no arguments) start the desktop program\n"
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
    "    --profiles FILE.csv the base run's profiles, one row per junction\n"
    "       halveron plot DECK [--record R] [--sens-set K] [--ini FILE] [--set KEY=VALUE]...\n"
    "                          --out FILE [--size WxH]\n"
    "  plot        execute DECK as run does and draw the graph of plot record R (default 5,\n"
    "              dissolved oxygen) with sensitivity set K (default 1) and the measured\n"
    "              data into FILE, W x H pixels (default 1600x1000), as PNG, BMP, PDF or\n"
    "              SVG by its extension; exit status 0 when the graph was written\n"
    "       halveron uncertainty DECK --spec FILE [--runs N] [--method lhs|random|foea]\n"
    "                          [--seed S] [--jobs J] [--csv FILE] [--samples FILE]\n"
    "                          [--plot FILE [--record R] [--size WxH]] [--obs FILE]\n"
    "  uncertainty run DECK N times (default 1000) with the parameters of the spec file\n"
    "              drawn by Latin hypercube (default) or at random from seed S, or the\n"
    "              first-order error analysis; statistics per junction and quantity (--csv),\n"
    "              each run's values (--samples), the graph of record R with percentile\n"
    "              bands (--plot); exit status 2 for a bad spec file, 1 when more than\n"
    "              half the runs failed (see docs/uncertainty.md)\n";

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
  // std::endl flushes each line, so a reader at the other end of a pipe sees it while the model is
  // still running.
  void line(std::string_view text) override { out_ << text << std::endl; }

 private:
  std::ostream& out_;
};

// No windows on the command line; the base run's profiles are kept when asked for.
class CommandLineViews : public Views {
 public:
  explicit CommandLineViews(bool want_profiles) : want_profiles_(want_profiles) {}
  void base_run(const Application& app) override {
    // Held as text only; run_command writes the file once XQT has succeeded.
    if (want_profiles_) csv_ = profiles_csv(*app.model, *app.graphics);
  }
  const std::string& csv() const { return csv_; }

 private:
  bool want_profiles_;
  std::string csv_;
};

// False, with the reason in `error`, when the arguments are not a valid run command.
bool parse_run(int argc, char** argv, RunOptions& options, std::string& error) {
  // A flag of its own, so that even an empty argument counts as the deck. A command without a deck
  // passes this function with options.deck empty.
  bool have_deck = false;
  for (int k = 2; k < argc; ++k) {
    const std::string_view arg = argv[k];
    const bool takes_value = arg == "--ini" || arg == "--set" || arg == "--profiles";
    if (takes_value) {
      if (k + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      // The word after the option is its value whatever it looks like, so "--ini --set" names a
      // file "--set".
      const std::string value = argv[++k];
      if (arg == "--ini") options.ini = value;
      // Each --set is kept, in the order given; for --ini and --profiles the last one counts.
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

// HALVERON_FIXED_CLOCK=YYYY-MM-DDTHH:MM stamps every run with that time instead of the local
// time, so that reports compare byte for byte in the regression tests. Unset or malformed: the
// local time.
std::function<model::LocalTime()> fixed_clock() {
  const char* text = std::getenv("HALVERON_FIXED_CLOCK");
  model::LocalTime t;
  char tail = 0;
  // The extra %c catches anything after the minutes: "2024-03-01T08:30" converts 5 fields and is
  // taken, while "2024-03-01T08:30:00" converts 6, the last being ':', and is refused.
  if (text == nullptr || std::sscanf(text, "%4d-%2d-%2dT%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                                     &tail) != 5) {
    return {};
  }
  // The time is captured by value, so the clock gives the same stamp at each call.
  return [t] { return t; };
}

// Preferences (the INI file, then the overrides) and the deck's names, as an execution from
// the command line starts; the deck's directory becomes the current directory. False, with
// the message on `err`, when the preferences cannot be had.
bool prepare(const RunOptions& options, Application& app, std::ostream& err, const char* command) {
  const std::string start = platform::current_directory();
  // Made absolute before NAMEFILES changes the current directory, so that the path still names the
  // same file afterwards.
  const std::string ini = platform::absolute_path(options.ini.empty() ? kIniName : options.ini);
  // Only a file named with --ini has to exist; a missing default INI file is left to GETPREF,
  // which is told not to create one.
  if (!options.ini.empty() && !platform::file_exists(ini)) {
    err << "halveron " << command << ": cannot read the preferences file " << ini << '\n';
    return false;
  }
  app.files.curdir = start;
  app.inifile = ini;
  app.clock = fixed_clock();
  app.preferences = GETPREF(ini, false);
  std::string error;
  // Applied after the INI file is read, so they win over it, and in command-line order; the first
  // one refused ends the command.
  for (const std::string& o : options.overrides) {
    if (!apply_override(app.preferences, o, error)) {
      err << "halveron " << command << ": " << error << '\n';
      return false;
    }
  }
  // Without a deck the names stay as Application set them up.
  if (!options.deck.empty()) {
    app.files.datafile = platform::absolute_path(options.deck);
    NAMEFILES(app.files);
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
  const std::string profiles = options.profiles.empty() ? std::string() : platform::absolute_path(options.profiles);

  Application app;
  if (!prepare(options, app, err, "run")) return 2;

  StreamSink window(out);
  CommandLineViews views(!profiles.empty());
  // A failed execution ends here, so no profiles file is written or replaced by it.
  if (!XQT(app, window, views)) return 1;
  if (!profiles.empty() && !platform::replace_file(profiles, views.csv())) {
    // Only there because cannot_write takes a count; the exit status is what reports the failure.
    int nerror = 0;
    model::cannot_write(&window, profiles, nerror);
    return 1;
  }
  return 0;
}

// The plot command's own options are taken out; the rest are those of run (without
// --profiles). False, with the reason in `error`, for an invalid plot command.
bool parse_plot(int argc, char** argv, RunOptions& options, PlotRequest& request, std::string& error) {
  // The program name and the command are kept in front because parse_run starts at index 2.
  std::vector<char*> rest = {argv[0], argv[1]};
  for (int k = 2; k < argc; ++k) {
    const std::string_view arg = argv[k];
    // Refused here because parse_run, which gets the remaining words, would accept it.
    if (arg == "--profiles") {
      error = "unknown option '--profiles'";
      return false;
    }
    // Words that are not plot's own pass through one at a time, so --ini or --set and its value
    // reach parse_run as neighbours, and unknown options are reported there.
    if (arg != "--record" && arg != "--sens-set" && arg != "--out" && arg != "--size") {
      rest.push_back(argv[k]);
      continue;
    }
    if (k + 1 >= argc) {
      error = std::string(arg) + " needs a value";
      return false;
    }
    const std::string value = argv[++k];
    char tail = 0;
    bool ok = true;
    if (arg == "--record") {
      // The same %c test as for the clock: "5" converts one field and is taken, "5x" converts two
      // and is refused. The record must also lie in 1 to kPlotRecords.
      ok = std::sscanf(value.c_str(), "%d%c", &request.record, &tail) == 1 && request.record >= 1 &&
           request.record <= graphics::kPlotRecords;
    } else if (arg == "--sens-set") {
      ok = std::sscanf(value.c_str(), "%d%c", &request.sens_set, &tail) == 1 && request.sens_set >= 1;
    } else if (arg == "--size") {
      // "1600x1000" converts two fields, "1600x1000px" three. Each side must be from 100 to 20000
      // pixels.
      ok = std::sscanf(value.c_str(), "%dx%d%c", &request.width, &request.height, &tail) == 2 &&
           request.width >= 100 && request.height >= 100 && request.width <= 20000 && request.height <= 20000;
    } else {
      request.out = value;
    }
    if (!ok) {
      error = "invalid value '" + value + "' of " + std::string(arg);
      return false;
    }
  }
  // The output name is checked before the model runs, so a missing or unsuitable name costs no
  // execution.
  if (request.out.empty()) {
    error = "--out FILE is required";
    return false;
  }
  if (platform::image_format_for(request.out) == platform::ImageFormat::unknown) {
    error = "unknown image format of '" + request.out + "' (use .png, .bmp, .pdf or .svg)";
    return false;
  }
  return parse_run(static_cast<int>(rest.size()), rest.data(), options, error);
}

int plot_command(int argc, char** argv, std::ostream& out, std::ostream& err) {
  RunOptions options;
  PlotRequest request;
  std::string error;
  if (!parse_plot(argc, argv, options, request, error)) {
    err << "halveron plot: " << error << '\n';
    return 2;
  }
  // Has to come before prepare, or a relative name would be resolved in the deck's directory.
  request.out = platform::absolute_path(request.out);
  Application app;
  if (!prepare(options, app, err, "plot")) return 2;
  // The graph is drawn where the execution opens the plot window.
  app.preferences.viewflag = true;
  // These four flags are set after prepare, so neither the INI file nor a --set can change them
  // for a plot.
  app.preferences.grafflag = true;
  app.preferences.voutflag = false;
  app.preferences.vsenflag = false;

  StreamSink window(out);
  PlotToFile views(request, window);
  const bool normal = XQT(app, window, views);
  // Asked first, since a request refused during the execution also leaves no graph, and it should
  // give status 2 rather than 1.
  if (views.bad_request()) {
    err << "halveron plot: " << views.error() << '\n';
    return 2;
  }
  if (!views.drawn()) {
    // views.error() is used only when the plot was reached; otherwise the execution ended before
    // it and the general reason is given.
    err << "halveron plot: no graph written: "
        << (views.reached() ? views.error() : std::string("the execution did not terminate normally")) << '\n';
    return 1;
  }
  // Status 0 needs both the graph and a normal end of the execution.
  return normal ? 0 : 1;
}

}  // namespace

int command_line(int argc, char** argv, std::ostream& out, std::ostream& err) {
  // With no command word the usage text goes to `err`, as for an unknown command; --help prints it
  // to `out` with status 0.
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
  if (command == "plot") return plot_command(argc, argv, out, err);
  if (command == "uncertainty") return uncertainty_command(argc, argv, out, err);
  err << "halveron: unknown command '" << command << "'\n" << kUsage;
  return 2;
}

}  // namespace halveron::shell
