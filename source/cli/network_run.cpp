/*
 * Runs a whole river network for run and for plot, both through one request builder and one
 * printer of findings. The findings are printed before the result is judged; a failed run then
 * ends the command with 2 for a bad request and 1 otherwise. Plot also looks for the reach name in
 * the file before running, and afterwards loads either one reach's data or a whole path into the
 * graph state and hands a drawing callback to the image writer.
 */
#include "cli/network_run.h"

#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "engine/files/files.h"
#include "engine/network/network_file.h"
#include "engine/network/network_graph.h"
#include "engine/run/graph_data.h"
#include "graphics/image_output.h"
#include "graphics/units.h"
#include "records/record.h"
#include "engine/network/network_run.h"

namespace halveron::cli {

namespace {

// The request keeps a pointer to window, so the sink must outlive the run; both callers declare it
// before the request in the same function. The network file's path stands in as the data file name
// for the settings shared by the reaches.
engine::NetworkRunRequest network_request(const RunSetup& setup, const engine::Preferences& prefs,
                                          model::MessageSink& window) {
  engine::NetworkRunRequest rq;
  rq.network_path = setup.deck;
  engine::FileNames names;
  names.datafile = setup.deck;
  rq.reach = command_line_request(prefs, names, setup, window);
  rq.jobs = setup.jobs;
  rq.window = &window;
  return rq;
}

// The check's findings as a run shows them: all when they refuse it, else the warnings.
void show_findings(const engine::NetworkRunResult& result, const std::string& name, std::ostream& out,
                   std::ostream& err) {
  // One error anywhere switches both the filter and the stream. Two warnings and a note print the
  // two warnings on out; add an error and all four go to err.
  const bool refused = engine::count(result.findings, engine::Severity::error) > 0;
  std::vector<engine::Finding> shown;
  for (const engine::Finding& f : result.findings)
    if (refused || f.severity == engine::Severity::warning) shown.push_back(f);
  if (!shown.empty()) (refused ? err : out) << engine::format_text(shown, name);
}

}  // namespace

int run_network_command(const RunSetup& setup, const engine::Preferences& prefs, const std::string& profiles,
                        std::ostream& out, std::ostream& err) {
  StreamSink window(out);
  engine::NetworkRunRequest rq = network_request(setup, prefs, window);
  // Left untouched when no file was asked for, so an empty name is never turned into a path.
  if (!profiles.empty()) rq.profiles_csv = engine::absolute_path(profiles, current_folder());
  const engine::NetworkRunResult result = engine::run_network(rq);
  // Shown before the status is tested, so that the findings that refuse a run stand above its
  // closing message.
  show_findings(result, setup.deck, out, err);
  if (!result.ok()) {
    err << "halveron run: " << result.message << '\n';
    return result.status == engine::AnalysisStatus::bad_request ? 2 : 1;
  }
  for (const std::string& line : engine::network_summary(result)) out << line << '\n';
  return 0;
}

}  // namespace halveron::cli

namespace halveron::cli {

namespace {

// False when the network file reads and names no reach `name`; a file that does not read is
// left to the run, which reports it.
bool may_name_reach(const std::string& path, const std::string& name) {
  // Reads the file on its own, ahead of the run. The findings gathered here are dropped, because
  // the run reads the file again and reports them; true therefore means only that the name is not
  // known to be wrong.
  std::string text;
  if (!engine::read_whole_file(path, text)) return true;
  std::vector<engine::Finding> findings;
  const engine::NetworkFile file = engine::read_network_file(text, path, findings);
  // With no reach read there is nothing to compare the name with, so the run is left to explain
  // the file.
  if (file.reaches.empty()) return true;
  for (const engine::ReachStatement& r : file.reaches)
    if (r.name.text == name) return true;
  return false;
}

}  // namespace

int plot_network_command(const RunSetup& setup, const engine::Preferences& prefs, const PlotRequest& request,
                         std::ostream& out, std::ostream& err) {
  // The argument parser of plot lets a network through only with exactly one of the two names, so
  // an empty reach means that path holds the name.
  const std::string& name = request.reach.empty() ? request.path : request.reach;
  if (!may_name_reach(setup.deck, name)) {  // refused before any reach runs or writes its report
    err << "halveron plot: the network has no reach named " << name << '\n';
    return 2;
  }
  StreamSink window(out);
  engine::NetworkRunRequest rq = network_request(setup, prefs, window);
  rq.reach.graphics = true;  // the graphs are drawn from the plot data of the runs
  const engine::NetworkRunResult result = engine::run_network(rq);
  show_findings(result, setup.deck, out, err);
  if (!result.ok()) {
    err << "halveron plot: no graph written: " << result.message << '\n';
    return result.status == engine::AnalysisStatus::bad_request ? 2 : 1;
  }
  // Looked up again in the network that was run, because may_name_reach also passes files it could
  // not read. The test keeps a negative result from becoming a huge index when it is cast below.
  const int reach = result.network.find(name);
  if (reach < 0) {
    err << "halveron plot: the network has no reach named " << name << '\n';
    return 2;
  }
  const engine::ExecutionResult& x = result.reaches[static_cast<std::size_t>(reach)].result;
  auto g = std::make_unique<graphics::GraphicsState>();
  graphics::fill_unit_tables(*g);
  graphics::MeasuredData obs;
  graphics::GraphOptions options = engine::graph_options(prefs, x, records::fixed(kVersion, 80), request.sens_set);
  if (request.reach.empty()) {
    // With sensitivity the path carries the curves of the set asked for, as a reach's graph does.
    const int set = options.sensflag && x.runs.size() > 1 ? request.sens_set : 0;
    if (!engine::load_path_graph(result, reach, *g, obs, &window, set)) {
      err << "halveron plot: no graph written: the path holds more points than a graph can show\n";
      return 1;
    }
    // A path spans several reaches, so the graph is labelled with the network file and not with
    // the data file of the reach it starts from.
    options.datafile = setup.deck;
    options.sensflag = set > 0;
  } else {
    engine::load_graph_data(x, request.sens_set, *g);
    engine::read_measured_data(x, obs, &window);
  }
  options.datafile = recorded_path(options.datafile);  // a replay draws the path as recorded
  std::string error;
  const bool drawn = graphics::write_image(
      engine::absolute_path(request.out, current_folder()), request.width, request.height,
      [&](graphics::DrawingSurface& s) { graphics::draw_graph(request.record, *g, obs, options, s); }, error);
  if (!drawn) {
    err << "halveron plot: no graph written: " << error << '\n';
    return 1;
  }
  return 0;
}

}  // namespace halveron::cli
