// halveron plot: an execution as `run` makes it, then one graph drawn into an image file.

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "cli/commands.h"
#include "cli/command_line.h"
#include "cli/run_setup.h"
#include "engine/files/files.h"
#include "engine/run/graph_data.h"
#include "graphics/image_output.h"
#include "graphics/units.h"
#include "records/record.h"

namespace halveron::cli {

const char* const kPlotUsage =
    "usage: halveron plot DECK [--record R] [--sens-set K] [--ini FILE] [--set KEY=VALUE]... [--jobs N]\n"
    "                     --out FILE [--size WxH]\n"
    "  Executes DECK as run does and draws the graph of plot record R (1 to 40, default 5,\n"
    "  dissolved oxygen) with sensitivity set K (default 1; needs --set sensflag=T) and the\n"
    "  measured data into FILE, W x H pixels (each 100 to 20000, default 1600x1000), as PNG,\n"
    "  BMP, PDF or SVG by its extension. Exit status 0 when the graph was written.\n";

namespace {

struct PlotRequest {
  int record = 5;
  int sens_set = 1;
  bool sens_set_given = false;
  std::string out;
  int width = 1600;
  int height = 1000;
};

bool known_format(const std::string& path) {
  const std::size_t point = path.rfind('.');
  if (point == std::string::npos) return false;
  std::string ext = path.substr(point + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "png" || ext == "bmp" || ext == "pdf" || ext == "svg";
}

// The plot command's own options; the rest are those of run (without --profiles).
bool parse(int argc, char** argv, RunSetup& setup, PlotRequest& request, std::string& error) {
  bool have_deck = false;
  for (int k = 2; k < argc; ++k) {
    const std::string_view arg = argv[k];
    const int taken = take_run_option(argc, argv, k, setup, error);
    if (taken < 0) return false;
    if (taken > 0) continue;
    const bool own = arg == "--record" || arg == "--sens-set" || arg == "--out" || arg == "--size";
    if (!own) {
      if (arg.size() > 1 && arg[0] == '-') {
        error = "unknown option '" + std::string(arg) + "'";
        return false;
      }
      if (have_deck) {
        error = "more than one deck given";
        return false;
      }
      setup.deck = std::string(arg);
      have_deck = true;
      continue;
    }
    if (k + 1 >= argc) {
      error = std::string(arg) + " needs a value";
      return false;
    }
    const std::string value = argv[++k];
    char tail = 0;
    const char* range = nullptr;
    if (arg == "--record") {
      if (std::sscanf(value.c_str(), "%d%c", &request.record, &tail) != 1 || request.record < 1 ||
          request.record > graphics::kPlotRecords) {
        range = "a plot record from 1 to 40";
      }
    } else if (arg == "--sens-set") {
      request.sens_set_given = true;
      if (std::sscanf(value.c_str(), "%d%c", &request.sens_set, &tail) != 1 || request.sens_set < 1) {
        range = "a parameter set number from 1";
      }
    } else if (arg == "--size") {
      if (std::sscanf(value.c_str(), "%dx%d%c", &request.width, &request.height, &tail) != 2 || request.width < 100 ||
          request.height < 100 || request.width > 20000 || request.height > 20000) {
        range = "WxH, each from 100 to 20000 pixels";
      }
    } else {
      request.out = value;
    }
    if (range != nullptr) {
      error = "invalid value '" + value + "' of " + std::string(arg) + " (" + range + ")";
      return false;
    }
  }
  if (request.out.empty()) {
    error = "--out FILE is required";
    return false;
  }
  if (!known_format(request.out)) {
    error = "unknown image format of '" + request.out + "' (use .png, .bmp, .pdf or .svg)";
    return false;
  }
  return true;
}

}  // namespace

int plot_command(int argc, char** argv, std::ostream& out, std::ostream& err) {
  RunSetup setup;
  PlotRequest request;
  std::string error;
  if (!parse(argc, argv, setup, request, error)) {
    err << "halveron plot: " << error << '\n';
    return 2;
  }
  request.out = engine::absolute_path(request.out);
  engine::Preferences prefs;
  engine::FileNames names;
  if (!prepare(setup, "plot", prefs, names, err)) return 2;
  if (request.sens_set_given && !prefs.sensflag) {
    err << "halveron plot: --sens-set needs the sensitivity analysis on (--set sensflag=T)\n";
    return 2;
  }
  StreamSink window(out);
  engine::ExecutionRequest rq = command_line_request(prefs, names, setup, window);
  rq.graphics = true;  // the graph is drawn from the plot data of the runs
  if (prefs.sensflag && !names.datafile.empty()) {
    // A set that does not exist is refused before anything runs.
    rq.parameters = engine::read_parameters(names);
    const int sets = rq.parameters->nparset;
    if (sets > 0 && request.sens_set > sets) {
      err << "halveron plot: sensitivity set " << request.sens_set << " does not exist (the parameter file has "
          << sets << ")\n";
      return 2;
    }
  }
  const engine::ExecutionResult x = engine::execute(rq);
  if (!x.normal || !x.base_ok()) {
    err << "halveron plot: no graph written: the execution did not terminate normally\n";
    return 1;
  }
  auto g = std::make_unique<graphics::GraphicsState>();
  graphics::UNITS(*g);
  engine::load_graph_data(x, request.sens_set, *g);
  graphics::MeasuredData obs;
  engine::read_measured_data(x, obs, &window);
  const graphics::GraphOptions options =
      engine::graph_options(prefs, x, records::fixed(kVersion, 80), request.sens_set);
  const bool drawn = graphics::write_image(
      request.out, request.width, request.height,
      [&](graphics::DrawingSurface& s) { graphics::WINDRAW(request.record, *g, obs, options, s); }, error);
  if (!drawn) {
    err << "halveron plot: no graph written: " << error << '\n';
    return 1;
  }
  return 0;
}

}  // namespace halveron::cli
