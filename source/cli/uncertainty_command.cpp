// halveron uncertainty: the command-line front end of the engine's uncertainty analysis.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/input_check.h"
#include "cli/run_setup.h"
#include "engine/check/deck_check.h"
#include "engine/files/files.h"
#include "engine/network/network.h"
#include "engine/study/study.h"
#include "engine/files/new_file.h"
#include "engine/analysis/uncertainty_analysis.h"
#include "engine/analysis/uncertainty_report.h"
#include "graphics/graph_renderer.h"
#include "graphics/image_output.h"
#include "graphics/measured_data.h"
#include "records/record.h"
#include "graphics/plot_records.h"

namespace halveron::cli {

// Turns a command line into one uncertainty analysis, its printed summary and its optional output
// files. A Request carries everything: parse fills it from the options, prepare makes its paths
// absolute, checks destinations, passes the inputs through the checker and adds distributions and
// standards, and the engine then reads its analysis member. A single deck and a study share
// parsing, output checks and printing but are read along separate paths, and whether the optional
// deck is filled decides which analysis runs. Files are written last, and only for a result that
// is ok.
const char* const kUncertaintyUsage =
    "usage: halveron uncertainty DECK... --spec FILE [--runs N] [--method lhs|random|foea] [--seed S]\n"
    "                            [--jobs J] [--csv FILE] [--samples FILE] [--obs [NAME=]FILE]...\n"
    "                            [--standard MG_L] [--force]\n"
    "                            [--plot FILE [--record R] [--size WxH]] [--memory-mib M]\n"
    "  Runs DECK N times (2 to 1,000,000, default 1000) with every parameter of FILE, the\n"
    "  file of parameter distributions, changed at once, drawn by Latin hypercube (lhs, the\n"
    "  default) or at random from seed S (default 20261222), on J threads (default one per\n"
    "  core; the results do not depend on it); or, with foea, the first-order error analysis\n"
    "  from central differences. Prints the DO minimum's statistics, the probability of\n"
    "  falling below each DO standard of the measured-data file (--obs FILE, default the\n"
    "  file the deck names after HALT; --standard MG_L: one DO standard over the whole river)\n"
    "  and the parameters ranked by their effect.\n"
    "  DECK may be a network of reaches (RIVER.net), or several decks and networks of one\n"
    "  river studied together: the DO minimum is the lowest of them all, each deck or reach\n"
    "  has the standards of its own measured data (--obs NAME=FILE instead), FILE's codes\n"
    "  may name one of them (COXY@MILL), the tables gain deck and reach columns.\n"
    "    --csv FILE      mean, sd and percentiles per junction and modelled quantity\n"
    "    --samples FILE  each run's parameter values, DO minimum and whether it ran clean\n"
    "    --plot FILE     the graph of record R (default 5) with the 5-95 % and 25-75 % bands\n"
    "                    and the median, W x H pixels (default 1600x1000), PNG, BMP, PDF or SVG\n"
    "    --memory-mib M  memory for exact percentiles (default 512); beyond it a sketch\n"
    "    --force         replace existing output files (an input never)\n"
    "  The deck, its measured data and FILE are checked first: an error there stops it with\n"
    "  every finding as FILE:LINE:COLUMN: error: ... and nothing run. Exit status 0 when done,\n"
    "  1 for an input that cannot be read or checker errors, when more than half the runs failed or an output could not be\n"
    "  written (then no output is written at all), 2 for a bad command line or a destination\n"
    "  that cannot be written (nothing run). See docs/uncertainty.md.\n";

namespace {

namespace fs = std::filesystem;

// Paths stay as typed until check_outputs makes them absolute; an empty string means the option
// was not given, so later code tests empty() rather than a separate flag.
struct Request {
  std::vector<std::string> inputs;  // the decks and networks as given
  std::vector<std::pair<std::string, std::string>> obs_of;  // --obs NAME=FILE of a study
  // deck is the first input and is also in inputs when several are given; obs is the plain --obs
  // FILE, while the named form goes to obs_of.
  std::string deck, distributions_file, csv, samples, plot, obs;
  std::string deck_as_given;  // for the graph's header
  int record = graphics::record::dissolved_oxygen;
  int width = 1600, height = 1000;
  std::optional<double> standard;  // --standard: one DO standard over every reach
  bool force = false;              // --force: existing outputs may be replaced
  // Handed to the engine as it stands: take_option fills method, runs, seed, jobs and memory, and
  // prepare adds the distributions and standards once the inputs have passed.
  engine::UncertaintyRequest analysis;
};

// The DO standards of the measured data, or the one of --standard over the whole river.
std::vector<engine::Standard> standards_or_given(const Request& r, const graphics::MeasuredData* obs) {
  // --standard wins over measured data: the file's own standards are then ignored, though a single
  // deck's observations are still read and drawn in the graph.
  if (r.standard) return {engine::whole_river_standard(graphics::record::dissolved_oxygen, *r.standard)};
  return obs != nullptr ? engine::standards_of(*obs) : std::vector<engine::Standard>{};
}

// One option and its value; false, with the reason, for a value it cannot take.
bool take_option(std::string_view name, const std::string& value, Request& r, std::string& error) {
  // Shared by the options whose value is converted or copied after the range check, so the request
  // keeps its default when the value is refused.
  std::uint64_t n = 0;
  bool ok = true;
  if (name == "--spec") r.distributions_file = value;
  else if (name == "--csv") r.csv = value;
  else if (name == "--samples") r.samples = value;
  else if (name == "--plot") r.plot = value;
  else if (name == "--standard") {
    double v = 0;
    // The comma expression stores the value only after the check succeeds and then yields true, so
    // a stored value of 0 is not taken for a failure.
    ok = number_value(name, value, 0, 30, v, error, "a DO standard in mg/L from 0 to 30") && ((r.standard = v), true);
  } else if (name == "--runs") ok = unsigned_value(name, value, 2, 1000000, n, error) && ((r.analysis.runs = n), true);
  else if (name == "--seed") ok = unsigned_value(name, value, 0, UINT64_MAX, r.analysis.seed, error);
  else if (name == "--jobs") ok = jobs_value(value, r.analysis.jobs, error);
  else if (name == "--memory-mib") {
    // The value is in MiB and the budget in bytes, hence the shift by 20: 512 becomes 536,870,912.
    // The upper limit of 1 << 20 MiB gives 2^40 bytes, which fits the 64-bit n.
    ok = unsigned_value(name, value, 1, 1 << 20, n, error) && ((r.analysis.memory_budget = n << 20), true);
  } else if (name == "--record") {
    ok = whole_value(name, value, 1, graphics::kPlotRecords, r.record, error, "a plot record from 1 to 40");
  } else if (name == "--size") {
    ok = size_value(name, value, r.width, r.height, error);
  } else if (name == "--method") {
    // A value outside the list matches none of the comparisons below, so the method is left alone
    // and the error set here ends the parse.
    ok = choice_value(name, value, {"lhs", "random", "foea"}, error);
    if (value == "lhs") r.analysis.method = engine::UncertaintyMethod::lhs;
    if (value == "random") r.analysis.method = engine::UncertaintyMethod::random;
    if (value == "foea") r.analysis.method = engine::UncertaintyMethod::foea;
  }
  // A name without a branch here leaves ok true and its value is dropped silently, so a new
  // single-valued option needs both a row in kOptions and a branch above.
  return ok;
}

// A study: a network, or more than one input.
bool is_study(const Request& r) { return r.inputs.size() > 1 || engine::is_network_path(r.deck); }

bool parse(int argc, char** argv, Request& r, std::string& error) {
  // Only the Arity::single rows go through take_option; --force and --obs are fetched from the
  // arguments by name.
  static const OptionSpec kOptions[] = {
      {"--spec", Arity::single},   {"--runs", Arity::single},   {"--method", Arity::single},
      {"--seed", Arity::single},   {"--jobs", Arity::single},   {"--csv", Arity::single},
      {"--samples", Arity::single}, {"--obs", Arity::repeated}, {"--plot", Arity::single},
      {"--record", Arity::single}, {"--size", Arity::single},   {"--memory-mib", Arity::single},
      {"--standard", Arity::single}, {"--force", Arity::flag}};
  Arguments args;
  if (!parse_arguments(argc, argv, kOptions, args, error, true, InputCount::several)) return false;
  // deck_as_given keeps the user's spelling for the graph, because deck itself is rewritten as an
  // absolute path later. deck must be set before is_study is asked below.
  r.deck = r.deck_as_given = args.deck;
  r.inputs = args.inputs;
  r.force = args.given("--force");
  // Options are taken in table order, not in the order typed, so with two bad values the one
  // listed first in kOptions is reported.
  for (const OptionSpec& o : kOptions) {
    if (o.arity == Arity::single && args.given(o.name) && !take_option(o.name, args.value(o.name), r, error)) return false;
  }
  // What --obs may look like depends on whether this is a study, so the inputs have to be in the
  // request by now.
  if (!take_obs(args.values("--obs"), is_study(r), r.obs, r.obs_of, error)) return false;
  // These rules concern combinations of options and so wait until every option has been taken. The
  // chain reports one problem at a time, the missing --spec first.
  if (r.distributions_file.empty()) error = "--spec FILE is required";
  else if (is_study(r) && !r.plot.empty()) error = "--plot draws the graph of one deck: give a single deck";
  else if ((args.given("--record") || args.given("--size")) && r.plot.empty()) error = "--record and --size need --plot FILE";
  // Success is judged by the text alone, so the caller must pass in an empty error string.
  return error.empty();
}

// Outputs must differ from each other and from every input: the program never writes over
// a file it reads, nor over an existing file without --force.
bool check_outputs(Request& r, std::string& error) {
  // All names are made absolute against the same folder first, so that the comparisons below see
  // one spelling: out.csv and the full path of out.csv become the same string. Empty names are
  // skipped, or an option not given would turn into a path.
  for (std::string* p : {&r.deck, &r.distributions_file, &r.obs, &r.csv, &r.samples, &r.plot}) {
    if (!p->empty()) *p = engine::absolute_path(*p, current_folder());
  }
  for (std::string& p : r.inputs) p = engine::absolute_path(p, current_folder());
  for (auto& named : r.obs_of) named.second = engine::absolute_path(named.second, current_folder());
  // These pointers reach into the request, so its vectors must not grow or shrink until the checks
  // are over. The list is taken after the rewriting above and therefore sees absolute paths.
  std::vector<const std::string*> inputs = {&r.deck, &r.distributions_file, &r.obs};
  for (const std::string& p : r.inputs) inputs.push_back(&p);
  for (const auto& named : r.obs_of) inputs.push_back(&named.second);
  const std::vector<const std::string*> outputs = {&r.csv, &r.samples, &r.plot};
  // Runs parallel to outputs: entry i is the option that names outputs[i], so both lists must keep
  // the same order.
  static constexpr const char* kOutputOptions[] = {"--csv", "--samples", "--plot"};
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i]->empty()) continue;
    if (!engine::destination_allowed(*outputs[i], {}, error)) return false;
    for (const std::string* in : inputs) {
      // Equal strings settle the plain case; same_file is asked only when the spellings differ.
      // This test comes before the one for --force, which therefore cannot permit replacing an
      // input.
      if (!in->empty() && (*in == *outputs[i] || engine::same_file(*in, *outputs[i]))) {
        error = "will not write over the input file " + *in;
        return false;
      }
    }
    // Looking back at earlier outputs only is enough to compare each pair once. An earlier output
    // that was not given is empty and cannot equal this one, which is not.
    for (std::size_t j = 0; j < i; ++j) {
      if (*outputs[j] == *outputs[i]) {
        error = "two outputs name the same file " + *outputs[i];
        return false;
      }
    }
    if (!r.force && engine::file_exists(*outputs[i])) {
      error = std::string(kOutputOptions[i]) + " " + *outputs[i] + " exists (give --force to replace it)";
      return false;
    }
  }
  // The image format follows from the plot's file name, so an unknown one is refused here, before
  // any model run is spent on it.
  if (!r.plot.empty() && !image_name(r.plot)) {
    error = unknown_image_format(r.plot);
    return false;
  }
  return true;
}

// Main-window lines of the measured-data reader go to the standard output.
class StreamSink : public model::MessageSink {
 public:
  // Keeps a reference, so the stream must outlive the sink. Both users make the sink a local
  // beside the read it serves, since the ObsSource holds only a pointer to it.
  explicit StreamSink(std::ostream& out) : out_(out) {}
  void line(std::string_view text) override { out_ << text << '\n'; }

 private:
  std::ostream& out_;
};

// The measured data: --obs FILE, which must be readable, or the file the deck names, whose
// problems are reported and leave the analysis without standards.
bool read_measured(const Request& r, const engine::Deck& deck, graphics::MeasuredData& obs, std::ostream& out,
                   std::string& error) {
  StreamSink window(out);
  graphics::ObsSource source;
  source.window = &window;
  // With --obs the name is already absolute; otherwise it comes from the deck's text and the
  // deck's own folder is given as the directory to go with it.
  source.overlay_file = r.obs.empty() ? engine::measured_data_name(deck.text()) : r.obs;
  source.directory = fs::path(r.deck).parent_path().string();
  int nerror = 0;
  graphics::read_observations(obs, source, nerror);
  // Errors in a file the user named stop the command; errors in the file named by the deck do not,
  // and the analysis goes on with what was read.
  if (nerror > 0 && !r.obs.empty()) {
    error = "cannot use the measured-data file " + r.obs;
    return false;
  }
  return true;
}

// The plot drawn into `path`, the destination's scratch file.
bool write_plot(const Request& r, const std::string& path, const engine::UncertaintyResult& result,
                const graphics::MeasuredData& obs, std::string& error) {
  // The graph is filled from the result's base run; the percentile bands and the median come
  // separately, as overlays for the chosen record.
  auto g = std::make_unique<graphics::GraphicsState>();
  engine::fill_graph(result.base, *g);
  graphics::GraphOptions options;
  options.titlflag = options.dateflag = false;
  options.datafile = r.deck_as_given;
  const graphics::GraphOverlays overlays = engine::uncertainty_overlays(result, r.record);
  // write_image supplies the surface and calls back to draw on it. The lambda captures locals by
  // reference, which is sound because the drawing is finished before this function returns.
  return graphics::write_image(
      path, r.width, r.height,
      [&](graphics::DrawingSurface& s) { graphics::draw_graph(r.record, *g, obs, options, s, overlays); }, error);
}

// The tables and the graph, all of them or none.
bool write_outputs(const Request& r, const engine::UncertaintyResult& result, const graphics::MeasuredData& obs,
                   std::string& error) {
  // Each add only prepares its file; commit at the end puts them in place. A failure on the way
  // returns without commit, so a failed plot also keeps back tables that were ready.
  engine::OutputFiles files;
  if (!r.csv.empty() && !files.add_text(r.csv, engine::statistics_csv(result), r.force, error)) return false;
  if (!r.samples.empty() &&
      !files.add_text(r.samples, engine::samples_csv(result, r.analysis.distributions), r.force, error)) {
    return false;
  }
  if (!r.plot.empty() &&
      !files.add(r.plot, r.force,
                 [&](const fs::path& temporary, std::string& e) { return write_plot(r, temporary.string(), result, obs, e); },
                 error)) {
    return false;
  }
  return files.commit(error);
}

// The standards of every unit of a study, each from its measured data (the window lines of
// their reading on the standard output); a file given by --obs NAME=FILE must be readable.
bool read_unit_standards(Request& r, const engine::Study& study, std::ostream& out, std::string& error) {
  StreamSink window(out);
  // Gets exactly one entry per unit, in the order of study.units(), empty when the unit has no
  // standards. Skipping a unit would shift the standards of all that follow.
  std::vector<std::vector<engine::Standard>> standards;
  for (const engine::StudyUnit& u : study.units()) {
    // A fresh object for each unit keeps one reach's observations and standards out of the next.
    auto obs = std::make_unique<graphics::MeasuredData>();
    graphics::ObsSource source;
    source.window = &window;
    source.overlay_file = u.measured_path;
    int nerror = 0;
    if (!u.measured_path.empty()) graphics::read_observations(*obs, source, nerror);
    bool given = false;
    // Matches by exact string, which relies on check_outputs having made the --obs names absolute.
    for (const auto& named : r.obs_of) given = given || named.second == u.measured_path;
    if (nerror > 0 && given) {
      error = "cannot use the measured-data file " + u.measured_path;
      return false;
    }
    // A unit without a measured-data file passes null and gets no standards, unless --standard
    // gives one for the whole river.
    standards.push_back(standards_or_given(r, u.measured_path.empty() ? nullptr : obs.get()));
  }
  r.analysis.unit_standards = std::move(standards);
  return true;
}

// A study's inputs through the checker's gate, then its distributions and standards.
bool prepare_study(Request& r, engine::Study& study, std::ostream& out, std::ostream& err, int& status) {
  engine::AnalysisInputs inputs;
  // The checker's inputs take the first path apart from the others: with A, B and C given,
  // deck_path is A and more_paths holds B and C.
  inputs.deck_path = r.inputs.front();
  inputs.more_paths.assign(r.inputs.begin() + 1, r.inputs.end());
  inputs.base_folder = current_folder();
  inputs.networks = true;
  inputs.measured_of = r.obs_of;
  inputs.distributions = r.distributions_file;
  // Passing the study has the gate fill it as well as check it; the units walked for their
  // standards below, and later analysed, come from here.
  if (!inputs_pass(inputs, "uncertainty", out, err, status, &study)) return false;
  status = 2;
  std::vector<std::string> problems;
  std::optional<engine::ParameterDistributions> distributions = engine::read_distributions(r.distributions_file, problems);
  if (!distributions) {
    for (const std::string& p : problems) err << p << '\n';
    return false;
  }
  // Moved out of the optional, which is not used again; the request owns the distributions from
  // here on, for the analysis, the summary and the samples table.
  r.analysis.distributions = std::move(*distributions);
  std::string error;
  if (!read_unit_standards(r, study, out, error)) {
    err << "halveron uncertainty: " << error << '\n';
    return false;
  }
  return true;
}

// Reads everything the analysis needs; false, with the messages written and the exit status
// set, when anything is wrong.
bool prepare(Request& r, std::optional<engine::Deck>& deck, engine::Study& study, graphics::MeasuredData& obs,
             std::ostream& out, std::ostream& err, int& status) {
  std::string error;
  // Covers a refused destination; the steps below replace the status where another one applies.
  status = 2;
  // Comes first because it also makes the paths absolute for everything after it, and because a
  // bad destination should be reported before any input is read.
  if (!check_outputs(r, error)) {
    err << "halveron uncertainty: " << error << '\n';
    return false;
  }
  // Leaves deck empty, which is how uncertainty_command later knows to analyse the study instead.
  if (is_study(r)) return prepare_study(r, study, out, err, status);
  deck = engine::Deck::read(r.deck, error);
  if (!deck) {
    err << "halveron uncertainty: " << error << '\n';
    status = 1;  // an input that cannot be read, as in every command
    return false;
  }
  engine::AnalysisInputs inputs;
  inputs.deck_path = r.deck;
  // The checker is given the text already read, the same text the analysis runs.
  inputs.deck_text = deck->text();
  inputs.measured = r.obs;
  inputs.distributions = r.distributions_file;
  if (!inputs_pass(inputs, "uncertainty", out, err, status)) return false;
  status = 2;
  std::vector<std::string> problems;
  std::optional<engine::ParameterDistributions> distributions = engine::read_distributions(r.distributions_file, problems);
  if (!distributions) {
    for (const std::string& p : problems) err << p << '\n';
    return false;
  }
  r.analysis.distributions = std::move(*distributions);
  if (!read_measured(r, *deck, obs, out, error)) {
    err << "halveron uncertainty: " << error << '\n';
    return false;
  }
  r.analysis.standards = standards_or_given(r, &obs);
  // Record numbers start at 1, so 0 says that no extra record is wanted; only the graph needs one.
  r.analysis.extra_record = r.plot.empty() ? 0 : r.record;
  return true;
}

}  // namespace

int uncertainty_command(int argc, char** argv, std::ostream& out, std::ostream& err) {
  Request r;
  std::string error;
  if (!parse(argc, argv, r, error)) {
    err << "halveron uncertainty: " << error << '\n';
    return 2;
  }
  std::optional<engine::Deck> deck;
  engine::Study study;
  auto obs = std::make_unique<graphics::MeasuredData>();
  int status = 0;
  // prepare has written its messages by now, so only the status is passed on.
  if (!prepare(r, deck, study, *obs, out, err, status)) return status;

  // Exactly one of the two is filled: the deck for a single input, the study for a network or
  // several inputs.
  const engine::UncertaintyResult result =
      deck ? engine::analyse_uncertainty(*deck, r.analysis) : engine::analyse_uncertainty(study, r.analysis);
  if (result.status == engine::AnalysisStatus::bad_request) {
    err << "halveron uncertainty: " << result.message << '\n';
    return 2;
  }
  if (result.status == engine::AnalysisStatus::deck_fails) {
    out << " ***** THE DECK'S OWN RUN ENDED WITH ERRORS: " << result.message << '\n';
    return 1;
  }
  // Printed before the result is judged, so an analysis that ended with errors still shows its
  // summary, followed by the reason.
  out << engine::summary_text(result, r.analysis.distributions);
  if (!result.ok()) {
    out << " ***** UNCERTAINTY ANALYSIS ENDED WITH ERRORS: " << result.message << '\n';
    return 1;  // and no output written: none would stand
  }
  // The summary is already on the standard output at this point; a failure here changes the exit
  // status but does not take it back.
  if (!write_outputs(r, result, *obs, error)) {
    err << "halveron uncertainty: " << error << '\n';
    return 1;
  }
  return 0;
}

}  // namespace halveron::cli
