// halveron sensitivity: the command-line front end of the engine's global sensitivity analysis.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/input_check.h"
#include "cli/run_setup.h"
#include "engine/analysis/global_sensitivity_report.h"
#include "engine/files/files.h"
#include "engine/network/network.h"
#include "engine/study/study.h"
#include "engine/files/new_file.h"
#include "graphics/image_output.h"
#include "graphics/plot_records.h"

namespace halveron::cli {

// The run counts, worked for P = 5 parameters and the default N: morris 20 x 6 = 120 runs, sobol
// 1024 x 7 = 7168, and 1024 x 12 = 12288 with --second-order.
const char* const kSensitivityUsage =
    "usage: halveron sensitivity DECK... --spec FILE --method morris|sobol [--runs N] [--levels L]\n"
    "                            [--spread] [--second-order] [--bootstrap B] [--seed S] [--jobs J]\n"
    "                            [--quantity do_minimum|RECORD] [--csv FILE] [--plot FILE]\n"
    "                            [--size WxH] [--force]\n"
    "  How much of the spread of a quantity each parameter of FILE, the file of parameter\n"
    "  distributions (that of `halveron uncertainty`, without correlations), explains when\n"
    "  all vary at once. The quantity is the DO minimum (the default) or plot record RECORD\n"
    "  at every junction (5: the DO along the river). DECK may be a network of reaches or\n"
    "  several decks and networks of one river: the DO minimum is the lowest of them all, a\n"
    "  record runs along every deck and reach, and FILE's codes may name one (COXY@MILL).\n"
    "    morris  N trajectories (default 20) on an L-level grid (even, default 4) of each\n"
    "            distribution's probabilities, N(P+1) runs for P parameters: mu* (mean absolute\n"
    "            effect), mu and sigma; --spread keeps the N farthest apart of 10 N candidates\n"
    "    sobol   first-order (S1) and total (ST) indices from N base samples (default 1024)\n"
    "            of a Sobol sequence, N(P+2) runs, N(2P+2) with --second-order; 95 % intervals\n"
    "            from B bootstrap resamples (default 200, 0: none)\n"
    "  Every point is drawn from seed S (default 20261222) before any run, so the indices do\n"
    "  not depend on J, the threads (default one per core).\n"
    "    --csv FILE   the indices of every parameter (and junction)\n"
    "    --plot FILE  Morris: mu* against sigma; Sobol: bars of S1 and ST with their intervals;\n"
    "                 a record: the indices along the river stacked; W x H pixels (default\n"
    "                 1600x1000), PNG, BMP, PDF or SVG\n"
    "  An existing output is replaced only with --force, an input never. Exit status 0 when\n"
    "  done, 1 when the deck or the distributions file cannot be read or the checker finds\n"
    "  errors in them (nothing run), the deck or too many runs fail or an output cannot be written, 2 for a bad\n"
    "  command line or request (nothing run). See docs/sensitivity.md.\n";

namespace {

namespace fs = std::filesystem;

// The command line as parsed. parse fills it, check_outputs makes its paths absolute in place, and
// prepare adds the distributions to `analysis`, which is complete only after that.
struct Request {
  std::vector<std::string> inputs;  // the decks and networks as given
  // Empty means not given; for csv and plot that means the output is not written.
  std::string deck, distributions_file, csv, plot;
  int width = 1600, height = 1000;
  bool force = false;
  engine::SensitivityRequest analysis;
};

// The DO minimum has a constant of its own in the same field that otherwise holds a plot record's
// number. The 40 in the message is written out and has to follow kPlotRecords, the bound really
// tested.
bool take_quantity(const std::string& value, Request& r, std::string& error) {
  if (value == "do_minimum") {
    r.analysis.quantity = engine::kDoMinimumQuantity;
    return true;
  }
  return whole_value("--quantity", value, 1, graphics::kPlotRecords, r.analysis.quantity, error,
                     "do_minimum or a plot record from 1 to 40");
}

// One option and its value; false, with the reason, for a value it cannot take.
bool take_option(std::string_view name, const std::string& value, Request& r, std::string& error) {
  // Counts are read into this 64-bit value and copied to their field only when valid, so a bad one
  // leaves the default. In the returns below the comma expression does the copy and then yields
  // true.
  std::uint64_t n = 0;
  engine::SensitivityRequest& q = r.analysis;
  if (name == "--spec") r.distributions_file = value;
  else if (name == "--csv") r.csv = value;
  else if (name == "--plot") r.plot = value;
  else if (name == "--runs") return unsigned_value(name, value, 2, 1000000, n, error) && ((q.runs = n), true);
  else if (name == "--levels") {
    // Two tests: the range, then evenness. 7 passes the first and is refused by the second, where
    // the comma expression sets the message and yields false.
    return whole_value(name, value, 2, 100, q.levels, error, "an even number from 2 to 100") &&
           (q.levels % 2 == 0 || ((error = invalid_value(name, value, "an even number from 2 to 100")), false));
  } else if (name == "--bootstrap") return unsigned_value(name, value, 0, 100000, n, error) && ((q.bootstrap = n), true);
  else if (name == "--seed") return unsigned_value(name, value, 0, UINT64_MAX, q.seed, error);
  else if (name == "--jobs") return jobs_value(value, q.jobs, error);
  else if (name == "--quantity") return take_quantity(value, r, error);
  else if (name == "--size") return size_value(name, value, r.width, r.height, error);
  else if (name == "--method") {
    if (!choice_value(name, value, {"morris", "sobol"}, error)) return false;
    q.method = value == "morris" ? engine::SensitivityMethod::morris : engine::SensitivityMethod::sobol;
  }
  // Reached by the options that only store a value; the numeric ones have returned their own
  // result above.
  return true;
}

// Takes the values one by one, then tests how the options fit together. Success is read from
// `error` being empty, so the caller has to pass it in empty.
bool parse(int argc, char** argv, Request& r, std::string& error) {
  static const OptionSpec kOptions[] = {
      {"--spec", Arity::single},      {"--method", Arity::single},    {"--runs", Arity::single},
      {"--levels", Arity::single},    {"--bootstrap", Arity::single}, {"--seed", Arity::single},
      {"--jobs", Arity::single},      {"--quantity", Arity::single},  {"--csv", Arity::single},
      {"--plot", Arity::single},      {"--size", Arity::single},      {"--spread", Arity::flag},
      {"--second-order", Arity::flag}, {"--force", Arity::flag}};
  Arguments args;
  if (!parse_arguments(argc, argv, kOptions, args, error, true, InputCount::several)) return false;
  r.deck = args.deck;
  r.inputs = args.inputs;
  // Goes through the table and not the command line, so of two bad values the one listed first in
  // kOptions is reported. Flags carry no value and are read after the loop.
  for (const OptionSpec& o : kOptions) {
    if (o.arity == Arity::single && args.given(o.name) && !take_option(o.name, args.value(o.name), r, error)) return false;
  }
  r.analysis.spread = args.given("--spread");
  r.analysis.second_order = args.given("--second-order");
  r.force = args.given("--force");
  const bool morris = r.analysis.method == engine::SensitivityMethod::morris;
  // The chain keeps the first problem only. A missing --method is tested before the Morris and
  // Sobol options, since `morris` would otherwise rest on a method nobody chose.
  if (r.distributions_file.empty()) error = "--spec FILE is required";
  else if (!args.given("--method")) error = "--method morris|sobol is required";
  else if (args.given("--size") && r.plot.empty()) error = "--size needs --plot FILE";
  else if (!morris && (args.given("--levels") || args.given("--spread"))) error = "--levels and --spread are Morris options";
  else if (morris && (args.given("--bootstrap") || args.given("--second-order"))) error = "--bootstrap and --second-order are Sobol options";
  else if (!r.plot.empty() && !image_name(r.plot)) error = unknown_image_format(r.plot);
  return error.empty();
}

// Every output before the first run: never an input, never another output, an existing
// file only with --force, and a folder that exists.
bool check_outputs(Request& r, std::string& error) {
  // Paths become absolute first, so that the comparisons below and every later read use one form,
  // resolved against the start directory or a replay's folder.
  for (std::string* p : {&r.deck, &r.distributions_file, &r.csv, &r.plot}) {
    if (!p->empty()) *p = engine::absolute_path(*p, current_folder());
  }
  for (std::string& p : r.inputs) p = engine::absolute_path(p, current_folder());
  std::vector<const std::string*> inputs = {&r.deck, &r.distributions_file};
  for (const std::string& p : r.inputs) inputs.push_back(&p);
  const std::pair<const char*, const std::string*> outputs[] = {{"--csv", &r.csv}, {"--plot", &r.plot}};
  for (const auto& [option, path] : outputs) {
    if (path->empty()) continue;
    for (const std::string* in : inputs) {
      // The text comparison finds the same path, same_file a file reached under another name.
      // --force is not asked here, so it cannot lift this rule.
      if (*in == *path || engine::same_file(*in, *path)) {
        error = std::string(option) + " " + *path + " is an input of the analysis: it is never written over";
        return false;
      }
    }
    if (!r.force && engine::file_exists(*path)) {
      error = std::string(option) + " " + *path + " exists (give --force to replace it)";
      return false;
    }
    // The list of inputs is empty because the loop above has already compared them.
    if (!engine::destination_allowed(*path, {}, error)) return false;
  }
  // The test on csv matters: with neither output given both are empty and would compare equal.
  if (!r.csv.empty() && r.csv == r.plot) error = "--csv and --plot name the same file " + r.csv;
  return error.empty();
}

// Reads everything the analysis needs; false, with the messages written and the exit status
// set, when anything is wrong. The checker's gate comes before the distributions are taken.
bool prepare(Request& r, std::optional<engine::Deck>& deck, engine::Study& study, std::ostream& out, std::ostream& err,
             int& status) {
  std::string error;
  // The status for a refused command line; the steps below change it where another applies.
  status = 2;
  if (!check_outputs(r, error)) {
    err << "halveron sensitivity: " << error << '\n';
    return false;
  }
  // A study: a network, or more than one input; its members are read by the gate.
  const bool of_study = r.inputs.size() > 1 || engine::is_network_path(r.deck);
  // A single deck is read here and `deck` set. For a study it stays empty, and sensitivity_command
  // later picks the analysis by that.
  if (!of_study) {
    deck = engine::Deck::read(r.deck, error);
    if (!deck) {
      err << "halveron sensitivity: " << error << '\n';
      status = 1;  // an input that cannot be read, as in every command
      return false;
    }
  }
  engine::AnalysisInputs inputs;
  inputs.deck_path = r.deck;
  // The gate gets the text already read, so it checks the same text that the analysis will run.
  if (deck) inputs.deck_text = deck->text();
  // The first input is the deck already given as deck_path, so the others start at the second.
  // This needs at least one input, which parse asks of parse_arguments.
  inputs.more_paths.assign(r.inputs.begin() + 1, r.inputs.end());
  inputs.base_folder = current_folder();
  inputs.networks = true;
  inputs.with_measured = false;  // the indices use no measured data
  inputs.distributions = r.distributions_file;
  // The study is handed over to be filled only when there is one; a single deck passes null. On
  // failure the status is the one the gate set.
  if (!inputs_pass(inputs, "sensitivity", out, err, status, of_study ? &study : nullptr)) return false;
  // The gate takes the status by reference, so it is set again for the refusals that follow.
  status = 2;
  std::vector<std::string> problems;
  std::optional<engine::ParameterDistributions> distributions = engine::read_distributions(r.distributions_file, problems);
  if (!distributions) {
    for (const std::string& p : problems) err << p << '\n';
    return false;
  }
  r.analysis.distributions = std::move(*distributions);
  // Comes after the distributions are moved in, because the request is judged as a whole.
  if (const std::string problem = engine::request_problem(r.analysis); !problem.empty()) {
    err << "halveron sensitivity: " << problem << '\n';
    return false;
  }
  return true;
}

// The table and the chart, both or neither.
bool write_outputs(const Request& r, const engine::SensitivityResult& result, std::ostream& err) {
  std::string error;
  engine::OutputFiles files;
  // An output that was not asked for counts as done. After a failure `ok` skips the later steps,
  // commit included, so the first message is the one written.
  bool ok = r.csv.empty() || files.add_text(r.csv, engine::sensitivity_csv(result), r.force, error);
  if (ok && !r.plot.empty()) {
    // The chart is captured by reference and ends with this block, so the drawing has to be
    // finished when add returns.
    const graphics::SensitivityChart chart = engine::sensitivity_chart(result);
    ok = files.add(
        r.plot, r.force,
        [&](const fs::path& temporary, std::string& e) {
          return graphics::write_image(temporary.string(), r.width, r.height,
                                       [&](graphics::DrawingSurface& s) { graphics::draw_sensitivity_chart(s, chart); }, e);
        },
        error);
  }
  ok = ok && files.commit(error);
  if (!ok) err << "halveron sensitivity: " << error << '\n';
  return ok;
}

}  // namespace

// Runs parse, prepare, the analysis and the outputs in that order; each step that fails ends the
// command with its own status, and no run starts before prepare has passed.
int sensitivity_command(int argc, char** argv, std::ostream& out, std::ostream& err) {
  Request r;
  std::string error;
  if (!parse(argc, argv, r, error)) {
    err << "halveron sensitivity: " << error << '\n';
    return 2;
  }
  std::optional<engine::Deck> deck;
  engine::Study study;
  int status = 0;
  if (!prepare(r, deck, study, out, err, status)) return status;

  const engine::SensitivityResult result =
      deck ? engine::analyse_sensitivity(*deck, r.analysis) : engine::analyse_sensitivity(study, r.analysis);
  // A request the analysis itself refuses counts as a bad command: status 2, on `err`. Other
  // failures below give 1 and are reported on `out`.
  if (result.status == engine::AnalysisStatus::bad_request) {
    err << "halveron sensitivity: " << result.message << '\n';
    return 2;
  }
  if (!result.ok()) {
    out << " ***** SENSITIVITY ANALYSIS ENDED WITH ERRORS: " << result.message << '\n';
    return 1;
  }
  // The table is printed before the files are written, so it is still seen when writing them fails
  // and the status is 1.
  out << engine::sensitivity_table(result);
  return write_outputs(r, result, err) ? 0 : 1;
}

}  // namespace halveron::cli
