// halveron plot: an execution as `run` makes it, then one graph drawn into an image file.

#include <memory>
#include <ostream>
#include <string>

#include "cli/commands.h"
#include "cli/command_line.h"
#include "cli/network_run.h"
#include "cli/run_setup.h"
#include "engine/network/network.h"
#include "engine/files/files.h"
#include "engine/files/new_file.h"
#include "engine/run/graph_data.h"
#include "graphics/image_output.h"
#include "graphics/units.h"
#include "records/record.h"

namespace halveron::cli {

const char* const kPlotUsage =
    "usage: halveron plot DECK|RIVER.net [--reach NAME | --path NAME] [--record R] [--sens-set K] [--ini FILE] [--set KEY=VALUE]... [--jobs N]\n"
    "                     --out FILE [--size WxH]\n"
    "  Executes DECK as run does and draws the graph of plot record R (1 to 40, default 5,\n"
    "  dissolved oxygen) with sensitivity set K (default 1; needs --set sensflag=T) and the\n"
    "  measured data into FILE, W x H pixels (each 100 to 20000, default 1600x1000), as PNG,\n"
    "  BMP, PDF or SVG by its extension. Exit status 0 when the graph was written.\n"
    "  For a network file (RIVER.net) the network runs as run does, and the graph is that of\n"
    "  one reach (--reach NAME) or of the path from reach NAME's headwater to the outlet\n"
    "  (--path NAME), its distance from the outlet, the confluences marked.\n";

namespace {

// The plot command's own options; the rest are those of run (without --profiles).
bool parse(int argc, char** argv, RunSetup& setup, PlotRequest& request, std::string& error) {
  // Joined with the options of run below, so one parse accepts both kinds and take_run_options
  // picks out those of run.
  static const OptionSpec kOwn[] = {
      {"--record", Arity::single}, {"--sens-set", Arity::single}, {"--out", Arity::single}, {"--size", Arity::single},
      {"--reach", Arity::single},  {"--path", Arity::single}};
  Arguments args;
  // The order matters: take_run_options reads args, which are filled only once parse_arguments has
  // succeeded.
  if (!parse_arguments(argc, argv, joined({kRunOptions, kOwn}), args, error, false) ||
      !take_run_options(args, setup, error)) {
    return false;
  }
  // Remembered apart from the number, because sens_set is 1 by default and its value alone cannot
  // tell `--sens-set 1` from no option. plot_command refuses only a set that was really asked for.
  request.sens_set_given = args.given("--sens-set");
  request.out = args.value("--out");
  request.reach = args.value("--reach");
  request.path = args.value("--path");
  // Each value is read only when its option is given, otherwise the defaults of PlotRequest stay:
  // record 5, set 1, 1600 by 1000. The tests stop at the first bad value, so error describes that
  // one.
  if ((args.given("--record") && !whole_value("--record", args.value("--record"), 1, graphics::kPlotRecords,
                                              request.record, error, "a plot record from 1 to 40")) ||
      (request.sens_set_given && !whole_value("--sens-set", args.value("--sens-set"), 1, 1000000, request.sens_set,
                                              error, "a parameter set number from 1 to 1000000")) ||
      (args.given("--size") && !size_value("--size", args.value("--size"), request.width, request.height, error))) {
    return false;
  }
  // Tested before the extension, so that a missing name gets its own message and not one about an
  // unknown image format.
  if (request.out.empty()) {
    error = "--out FILE is required";
    return false;
  }
  if (!image_name(request.out)) {
    error = unknown_image_format(request.out);
    return false;
  }
  // A network's graph is one reach's or one path's.
  const bool network = engine::is_network_path(setup.deck);
  // Comparing the two empty() results catches both wrong cases: neither name given is true ==
  // true, both given is false == false. One name alone makes them differ and passes.
  if (network && request.reach.empty() == request.path.empty()) {
    error = "a network file needs one of --reach NAME or --path NAME";
    return false;
  }
  if (!network && (!request.reach.empty() || !request.path.empty())) {
    error = "--reach and --path are for a network file (RIVER.net)";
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
  // Made absolute first, so that the destination and the deck are compared in the same form.
  request.out = engine::absolute_path(request.out, current_folder());
  const std::vector<std::string> inputs = {setup.deck.empty() ? std::string()
                                                              : engine::absolute_path(setup.deck, current_folder())};
  // Asked before prepare and before the execution, so a refused destination costs no run.
  if (!engine::destination_allowed(request.out, inputs, error)) {
    err << "halveron plot: " << error << '\n';
    return 2;
  }
  engine::Preferences prefs;
  engine::FileNames names;
  // A status other than 0 is handed on as it is. The preferences and file names filled here are
  // needed by the rest of the function.
  if (const int failed = prepare(setup, "plot", prefs, names, err); failed != 0) return failed;
  // This cannot be tested while parsing, because sensflag is known only after prepare has filled
  // the preferences.
  if (request.sens_set_given && !prefs.sensflag) {
    err << "halveron plot: --sens-set needs the sensitivity analysis on (--set sensflag=T)\n";
    return 2;
  }
  // A network leaves here, after the checks shared with a deck. The test of the set number further
  // down applies to decks only; a network's path graph settles its set after the run.
  if (engine::is_network_path(setup.deck)) return plot_network_command(setup, prefs, request, out, err);
  StreamSink window(out);
  engine::ExecutionRequest rq = command_line_request(prefs, names, setup, window);
  rq.graphics = true;  // the graph is drawn from the plot data of the runs
  if (prefs.sensflag && !names.datafile.empty()) {
    // A set that does not exist is refused before anything runs.
    rq.parameters = engine::read_parameters(names);
    // With 2 sets in the file, --sens-set 3 ends here with status 2. A count of 0 is let through,
    // leaving the missing sets to the execution.
    const int sets = static_cast<int>(rq.parameters->sets.size());
    if (sets > 0 && request.sens_set > sets) {
      err << "halveron plot: sensitivity set " << request.sens_set << " does not exist (the parameter file has "
          << sets << ")\n";
      return 2;
    }
  }
  const engine::ExecutionResult x = engine::execute(rq);
  // Both conditions are needed before drawing, since the graph is loaded from the results of the
  // runs. The messages of the execution have already gone to out through window.
  if (!x.normal || !x.base_ok()) {
    err << "halveron plot: no graph written: the execution did not terminate normally\n";
    return 1;
  }
  auto g = std::make_unique<graphics::GraphicsState>();
  graphics::fill_unit_tables(*g);
  // The chosen set goes in here and again into the options below; the two must agree, or the
  // curves and their description would belong to different sets.
  engine::load_graph_data(x, request.sens_set, *g);
  graphics::MeasuredData obs;
  engine::read_measured_data(x, obs, &window);
  graphics::GraphOptions options = engine::graph_options(prefs, x, records::fixed(kVersion, 80), request.sens_set);
  options.datafile = recorded_path(options.datafile);  // a replay draws the path as recorded
  const bool drawn = graphics::write_image(
      request.out, request.width, request.height,
      [&](graphics::DrawingSurface& s) { graphics::draw_graph(request.record, *g, obs, options, s); }, error);
  // Status 1 and not 2: the request was well formed, and it is the writing of the image that
  // failed.
  if (!drawn) {
    err << "halveron plot: no graph written: " << error << '\n';
    return 1;
  }
  return 0;
}

}  // namespace halveron::cli
