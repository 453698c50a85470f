// halveron allocate: the largest concentrations of named point loads for which the DO meets
// its standard everywhere, printed, and written as a deck, a CSV table and a graph.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/input_check.h"
#include "cli/run_setup.h"
#include "engine/analysis/allocation.h"
#include "engine/analysis/allocation_report.h"
#include "engine/analysis/analysis_tables.h"
#include "engine/files/csv_text.h"
#include "engine/check/deck_check.h"
#include "engine/files/files.h"
#include "engine/files/new_file.h"
#include "graphics/image_output.h"
#include "records/record.h"
#include "graphics/plot_records.h"

namespace halveron::cli {

// Turns a command line into one allocation run and carries its result to the terminal and to the
// files asked for. allocate_command fills an AllocateOptions, makes its paths absolute and refuses
// forbidden outputs before any deck is read. One deck is then handled in that same function, while
// several inputs or a network go to allocate_study. Both check the inputs, complete o.request with
// the distributions and DO standards, call engine::allocate, print the report and end in
// write_outputs. The steps share the one options object, so each relies on what earlier steps left
// in it.
const char* const kAllocateUsage =
    "usage: halveron allocate DECK|NETWORK... --load LABEL[,LABEL...] [--groups G[,G...]]\n"
    "                         [--standard MG_L] [--obs FILE | --obs NAME=FILE...]\n"
    "                         [--rule equal|each|concentration|removal]\n"
    "                         [--raw LABEL=[GROUP:]MG_L] [--mos PCT] [--min-factor F]\n"
    "                         [--max-factor F] [--out FILE.dat | --out-dir DIR] [--csv FILE]\n"
    "                         [--tmdl FILE.csv] [--plot FILE] [--force] [--jobs J]\n"
    "                         [--spec FILE --probability P [--runs N] [--seed S] [--method lhs|random|foea]]\n"
    "  The largest factor on the concentrations of the named loads (the label in columns 1-10\n"
    "  of their quality cards; LABEL@MILE where a label repeats; --load may be repeated) in\n"
    "  the groups G (default CBOD with NH3 or NBOD) for which the DO at every junction meets\n"
    "  the standard: MG_L for the whole river, or the DO standards of the measured-data file\n"
    "  (--obs, default the file the deck names after HALT). equal: one factor for all loads;\n"
    "  each: every load on its own; concentration: one effluent concentration for all;\n"
    "  removal: one per-cent removal from the raw concentrations --raw gives (every load's).\n"
    "  Several decks (conditions of one river) or networks are one study: the factor meets the\n"
    "  standard in every deck and reach, each held to its own measured data's standards\n"
    "  (--obs NAME=FILE instead); a load is LABEL in every deck, LABEL@DECK, LABEL@REACH or\n"
    "  LABEL@REACH:MILE, and --out-dir writes every deck changed as DIR/STEM.allocated.dat.\n"
    "  The factor is searched between --min-factor (default 0) and --max-factor (default 100);\n"
    "  --mos reduces it by PCT per cent. --out writes the deck with the allocated concentrations,\n"
    "  --csv the table (label,group,river_mile,flow_cfs,conc_before,conc_allowed,conc_with_mos,\n"
    "  load_before_lb_day,load_allowed_lb_day,load_with_mos_lb_day), --tmdl the load table of the\n"
    "  permit (capacity = WLA + LA + MOS, also printed), --jobs the threads of each,\n"
    "  --plot the DO graph (PNG, BMP, PDF or SVG); an existing file only with --force, the deck\n"
    "  never; all of them or none. With --spec and --probability, the largest factor for which\n"
    "  the probability that the DO falls below the standard anywhere is at most P (between 0\n"
    "  and 1) under the parameter distributions of FILE (as for halveron uncertainty): N samples\n"
    "  (default 1000) drawn by lhs (default) or random from seed S (default 20261222), the\n"
    "  same samples at every factor; foea, the first-order approximation instead. The deck,\n"
    "  its measured data and FILE are checked first. Exit\n"
    "  status 0 allocated, 1 no allocation in the range, a deck that fails, an input that cannot\n"
    "  be read or checker errors (nothing run), 2 a bad request or a destination that cannot be written.\n";

namespace {

// Everything the command line says, filled by parse_allocate and completed later: read_criterion
// and the standards steps add to request what has to be read from files. An empty string means the
// option was not given, which is why the paths are tested with empty() and the two numbers below
// are optionals, where 0 is a value like any other.
struct AllocateOptions {
  std::string deck;                 // the first input
  std::vector<std::string> inputs;  // every deck and network given: more than one, or a network, is a study
  std::string obs;
  std::vector<std::pair<std::string, std::string>> obs_of;  // a study's --obs NAME=FILE
  std::string out, out_dir, csv, tmdl, plot;
  bool force = false;
  std::optional<float> standard;  // --standard: one value for the whole river
  std::string spec;               // --spec: the parameter distributions of a probabilistic allocation
  std::optional<double> probability;
  engine::AllocationRequest request;
  // Kept apart from request because --runs, --seed and --method are parsed before it is known
  // whether a probability was given; read_criterion copies it over only for a probabilistic run.
  engine::ProbabilityCriterion criterion;  // with --probability: the request's, once its file is read
};

// The sampling of a probabilistic allocation, as for the uncertainty analysis.
bool take_probability_option(std::string_view arg, const std::string& value, engine::ProbabilityCriterion& c,
                             std::string& error) {
  // At least 2 samples and at most 1,000,000; a number outside is refused here, while the command
  // line is read, and not during the run.
  if (arg == "--runs") return unsigned_value(arg, value, 2, 1000000, c.runs, error);
  // The seed takes the whole 64-bit range, 0 included.
  if (arg == "--seed") return unsigned_value(arg, value, 0, UINT64_MAX, c.seed, error);
  // Whatever is not --runs or --seed is taken as --method, so take_option must send only these
  // three names here.
  if (!choice_value(arg, value, {"lhs", "random", "foea"}, error)) return false;
  // choice_value has let through just the three words, so the last branch can only be foea. A
  // fourth word added to the list above needs its own branch, or it would run as foea.
  c.method = value == "lhs" ? engine::UncertaintyMethod::lhs
             : value == "random" ? engine::UncertaintyMethod::random
                                 : engine::UncertaintyMethod::foea;
  return true;
}

// Splits at every comma and keeps empty items: "A,B" gives A and B, "A,,B" gives A, an empty item
// and B, and an empty text gives one empty item. The result therefore has at least one element,
// and a caller that wants no empty items must look for them, as --load does.
std::vector<std::string> split_list(std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    items.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return items;
    start = comma + 1;
  }
}

// --raw LABEL=MG_L (every group allocated) or LABEL=GROUP:MG_L.
bool raw_value(const std::string& value, engine::AllocationRequest& q, std::string& error) {
  // The last equals sign divides label from value, so a label may hold one itself. The colon is
  // looked for only after it, which keeps LABEL@REACH:MILE=200 whole as a label. For LOAD=CBOD:200
  // the number starts as "CBOD:200", the group becomes CBOD and "200" is left to be read.
  const std::size_t equals = value.rfind('=');
  engine::RawConcentration raw;
  std::string number = equals == std::string::npos ? "" : value.substr(equals + 1);
  if (const std::size_t colon = number.find(':'); colon != std::string::npos) {
    raw.group = number.substr(0, colon);
    number.erase(0, colon + 1);
  }
  // Infinite bounds: number_value is asked for a number and sets no range of its own here.
  constexpr double kAny = std::numeric_limits<double>::infinity();
  std::string ignored;
  // A missing equals sign, an empty label and a bad number all end in the same message, which
  // shows the whole value and both accepted forms. The narrower reason from number_value would
  // speak of the number alone, so it goes to `ignored`.
  if (equals == std::string::npos || equals == 0 || !number_value("--raw", number, -kAny, kAny, raw.mg_l, ignored)) {
    error = invalid_value("--raw", value, "LABEL=MG_L or LABEL=GROUP:MG_L");
    return false;
  }
  // The label is taken only after the checks, and q.raw grows by one entry for each --raw, so a
  // refused value leaves the request as it was.
  raw.load = value.substr(0, equals);
  q.raw.push_back(raw);
  return true;
}

// A study: several inputs, or a network of reaches.
bool is_study(const AllocateOptions& o) { return o.inputs.size() > 1 || engine::is_network_path(o.deck); }

// One option with its value; false, with the reason, when the value is not valid.
bool take_option(std::string_view arg, const std::string& value, AllocateOptions& o, std::string& error) {
  // Most numbers go straight into the request with infinite bounds, so this function refuses what
  // is not a number but sets no limits on margins or factors.
  engine::AllocationRequest& q = o.request;
  constexpr double kAny = std::numeric_limits<double>::infinity();
  double number = 0;
  if (arg == "--load") {
    // Each --load adds to the list, so "--load A,B --load C" gives A, B, C in that order. An empty
    // item, as in "A,,B" or a trailing comma, refuses the whole option.
    for (const std::string& l : split_list(value)) {
      if (l.empty()) {
        error = invalid_value(arg, value, "LABEL[,LABEL...] with no empty label");
        return false;
      }
      q.loads.push_back(l);
    }
  } else if (arg == "--groups") {
    q.groups = split_list(value);
  } else if (arg == "--standard") {
    if (!number_value(arg, value, -kAny, kAny, number, error)) return false;
    o.standard = static_cast<float>(number);
  } else if (arg == "--rule") {
    if (!choice_value(arg, value, {"equal", "each", "concentration", "removal"}, error)) return false;
    // The word is matched against rule_name, so the words in choice_value and those of rule_name
    // must stay the same: a word accepted above but unknown to rule_name would leave q.rule at its
    // default without a message.
    for (engine::AllocationRule r : {engine::AllocationRule::equal, engine::AllocationRule::each,
                                     engine::AllocationRule::concentration, engine::AllocationRule::removal}) {
      if (value == engine::rule_name(r)) q.rule = r;
    }
  } else if (arg == "--raw") {
    return raw_value(value, q, error);
  } else if (arg == "--mos") {
    return number_value(arg, value, -kAny, kAny, q.mos_percent, error);
  } else if (arg == "--min-factor") {
    return number_value(arg, value, -kAny, kAny, q.min_factor, error);
  } else if (arg == "--max-factor") {
    return number_value(arg, value, -kAny, kAny, q.max_factor, error);
  } else if (arg == "--jobs") {
    return jobs_value(value, q.jobs, error);
  } else if (arg == "--spec") {
    o.spec = value;
  } else if (arg == "--probability") {
    if (!number_value(arg, value, -kAny, kAny, number, error)) return false;
    o.probability = number;
  } else if (arg == "--runs" || arg == "--seed" || arg == "--method") {
    return take_probability_option(arg, value, o.criterion, error);
  } else if (arg == "--out-dir") {
    o.out_dir = value;
  } else if (arg == "--out") {
    o.out = value;
  } else if (arg == "--csv") {
    o.csv = value;
  } else if (arg == "--tmdl") {
    o.tmdl = value;
  } else if (arg == "--plot") {
    o.plot = value;
  }
  // A name with no branch above also ends here and its value is dropped without a message, so a
  // new row with a value in kOptions needs a branch in this function too.
  return true;
}

// Reads the arguments, then tests the combinations no single option can judge. Success is reported
// as an empty `error`, so the caller must pass it in empty.
bool parse_allocate(int argc, char** argv, AllocateOptions& o, std::string& error) {
  // The options are taken in the order of this table and not of the command line, so with two bad
  // values the one whose row comes first is reported.
  static const OptionSpec kOptions[] = {
      {"--load", Arity::repeated},      {"--groups", Arity::single},     {"--standard", Arity::single},
      {"--obs", Arity::repeated},       {"--rule", Arity::single},       {"--mos", Arity::single},
      {"--min-factor", Arity::single},  {"--max-factor", Arity::single}, {"--out", Arity::single},
      {"--csv", Arity::single},         {"--plot", Arity::single},       {"--jobs", Arity::single},
      {"--raw", Arity::repeated},       {"--tmdl", Arity::single},       {"--out-dir", Arity::single},
      {"--spec", Arity::single},        {"--probability", Arity::single}, {"--runs", Arity::single},
      {"--seed", Arity::single},        {"--method", Arity::single},     {"--force", Arity::flag}};
  Arguments args;
  if (!parse_arguments(argc, argv, kOptions, args, error, true, InputCount::several)) return false;
  o.deck = args.deck;
  o.inputs = args.inputs;
  o.force = args.given("--force");
  // Must follow the copying of deck and inputs, because is_study looks at both and decides whether
  // --obs is a plain FILE or NAME=FILE.
  if (!take_obs(args.values("--obs"), is_study(o), o.obs, o.obs_of, error)) return false;
  for (const OptionSpec& option : kOptions) {
    // A flag has no value to take, and --obs has been dealt with above, where the kind of run was
    // known.
    if (option.arity == Arity::flag || option.name == "--obs") continue;
    for (const std::string& value : args.values(option.name)) {
      if (!take_option(option.name, value, o, error)) return false;
    }
  }
  // The first rule broken gives the message, the others are not looked at. The order matters:
  // is_study further down describes the inputs only once there is a deck.
  if (o.deck.empty()) error = "no deck given";
  else if (o.request.loads.empty()) error = "--load LABEL[,LABEL...] is required";
  else if (is_study(o) && !o.out.empty()) error = "--out writes one deck: a study writes its allocated decks with --out-dir DIR";
  else if (!is_study(o) && !o.out_dir.empty()) error = "--out-dir writes the decks of a study: give --out FILE.dat for one deck";
  else if (!o.plot.empty() && !image_name(o.plot)) {
    error = unknown_image_format(o.plot);
  } else if (o.probability && o.spec.empty()) {
    error = "--probability P needs --spec FILE, the parameter distributions";
  } else if (!o.probability && !o.spec.empty()) {
    error = "--spec FILE needs --probability P, the probability of falling below the standard allowed";
  } else if (!o.probability && (args.given("--runs") || args.given("--seed") || args.given("--method"))) {
    // Asked of the arguments and not of the criterion, whose fields have values even when the
    // options were not given.
    error = "--runs, --seed and --method need --probability P";
  }
  return error.empty();
}

// Every file the command writes: in a folder that can be written, never an input or another
// output, never an existing file unless forced.
bool outputs_allowed(const AllocateOptions& o, std::string& error) {
  // --out-dir is not in the list: its file names depend on the decks of the study, which are known
  // only after the study is read, so study_decks_allowed checks them.
  const std::string* outputs[] = {&o.out, &o.csv, &o.tmdl, &o.plot};
  std::vector<std::string> inputs = {o.obs, o.spec};
  for (const auto& named : o.obs_of) inputs.push_back(named.second);
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    const std::string& path = *outputs[i];
    if (path.empty()) continue;
    for (const std::string& input : o.inputs) {
      // Tested before --force is considered, so force never opens the way to an input deck.
      if (engine::same_file(path, input)) {
        error = "will not write over the input deck " + input;
        return false;
      }
    }
    if (!engine::destination_allowed(path, inputs, error)) return false;
    // Comparing with the earlier outputs alone covers each pair once: with --csv and --tmdl both
    // t.csv, the clash is found at i = 2, k = 1. The comparison is of plain text, which is why
    // allocate_command makes the paths absolute first. An output not given is empty and cannot
    // match.
    for (std::size_t k = 0; k < i; ++k) {
      if (*outputs[k] == path) {
        error = "two outputs name the same file " + path;
        return false;
      }
    }
    if (engine::file_exists(path) && !o.force) {
      error = path + " exists (--force replaces it)";
      return false;
    }
  }
  return true;
}

// The measured-data file: --obs, or the one the deck names after HALT, beside the deck.
// Without --standard it must be there and hold DO standards; with it, it only adds the
// measured data to the graph, so a missing default file is no error. The exit status: 0 read,
// 1 a file that cannot be read, 2 no DO standard to allocate to.
int read_measured(AllocateOptions& o, const engine::Deck& deck, std::string& error) {
  // Set before anything can return, since the early returns with status 0 below count on the
  // standard being in the request already.
  if (o.standard) o.request.standards = {engine::whole_river_standard(graphics::record::dissolved_oxygen, *o.standard)};
  // A name the deck gives is opened in the deck's folder; --obs is already absolute.
  const std::string name = o.obs.empty() ? engine::measured_data_name(deck.text()) : o.obs;
  if (name.empty()) {
    if (o.standard) return 0;
    error = "no DO standard: give --standard MG_L, or --obs FILE with DO standards (the deck names no measured-data file)";
    return 2;
  }
  const std::string path = o.obs.empty() ? engine::measured_data_path(o.deck, deck.text()) : o.obs;
  auto measured = std::make_shared<graphics::MeasuredData>();
  model::CollectingSink messages;
  graphics::ObsSource source;
  source.overlay_file = name;
  source.directory = std::filesystem::path(o.deck).parent_path().string();
  // The reader's messages are collected here instead of being shown, so that they can be put into
  // `error` if the read fails.
  source.window = &messages;
  int nerror = 0;
  graphics::read_observations(*measured, source, nerror);
  if (nerror > 0) {
    // Only the default file may be missing quietly. A file named with --obs was asked for, so
    // failing to read it ends the run even when --standard supplies the limit.
    if (o.standard && o.obs.empty()) return 0;
    error = "the measured-data file " + path + " cannot be read:\n" + messages.text();
    // The caller ends the message with a newline of its own, so the one the collected text may end
    // in is removed.
    if (error.back() == '\n') error.pop_back();
    return 1;
  }
  // Stored before the test of --standard, so the graph gets the measured data in both cases.
  o.request.measured = measured;
  if (o.standard) return 0;
  // All the standards of the file go into the request, not just the DO one; the loop only makes
  // sure that a DO standard is among them.
  o.request.standards = engine::standards_of(*measured);
  for (const engine::Standard& s : o.request.standards) {
    if (s.record == graphics::record::dissolved_oxygen) return 0;
  }
  error = "the measured-data file " + path + " has no DO standard (STD 05 card): give --standard MG_L";
  return 2;
}

// The parameter distributions of --spec into the request, with --probability and the sampling.
bool read_criterion(AllocateOptions& o, std::ostream& err) {
  // Unlike the other helpers this one writes its problems to err itself, one on a line, so the
  // callers return their status without printing.
  std::vector<std::string> problems;
  std::optional<engine::ParameterDistributions> distributions = engine::read_distributions(o.spec, problems);
  if (!distributions) {
    for (const std::string& p : problems) err << p << '\n';
    return false;
  }
  o.criterion.distributions = std::move(*distributions);
  o.criterion.distributions_name = std::filesystem::path(o.spec).filename().string();
  // Requires --probability to have been given; both callers test o.probability first.
  o.criterion.probability = *o.probability;
  // Copied last, once the criterion is complete: a change made to o.criterion after this line
  // would not reach the run.
  o.request.probability = o.criterion;
  return true;
}

// The graph; the image writer replaces the target only with a complete picture.
bool write_plot(const std::string& path, const engine::AllocationResult& r, const engine::AllocationRequest& request,
                std::string& error) {
  // Works on a copy because only the path shown in the drawing differs; the caller's result keeps
  // the real one.
  engine::AllocationResult shown = r;
  shown.path = recorded_path(r.path);  // a replay draws the deck's path as recorded
  return graphics::write_image(path, 1600, 1000,
                               [&](graphics::DrawingSurface& s) { engine::draw_allocation(shown, request, s); }, error);
}

// All three or none: each is written beside its destination and moved into place at the end.
bool add_study_decks(const AllocateOptions& o, const engine::AllocationResult& r, engine::OutputFiles& files,
                     std::string& error);

// Every add comes before the single commit, so a failure in preparing any output returns while no
// destination has been replaced. A new kind of output belongs above the commit, and its path in
// outputs_allowed, where --force is enforced.
bool write_outputs(const AllocateOptions& o, const engine::AllocationResult& r, std::string& error) {
  engine::OutputFiles files;
  if (!o.out.empty() && !files.add_text(o.out, r.deck_text, true, error)) return false;
  if (!o.out_dir.empty() && !add_study_decks(o, r, files, error)) return false;
  if (!o.csv.empty() && !files.add_text(o.csv, engine::allocation_csv(r), true, error)) return false;
  if (!o.tmdl.empty() && !files.add_text(o.tmdl, engine::load_table_csv(r), true, error)) return false;
  if (!o.plot.empty() &&
      !files.add(o.plot, true,
                 [&](const std::filesystem::path& temporary, std::string& e) {
                   // Draws into the temporary name it is handed, not into o.plot, so that the
                   // picture waits for the commit like the text files.
                   return write_plot(temporary.string(), r, o.request, e);
                 },
                 error)) {
    return false;
  }
  return files.commit(error);
}

// For results that are not ok only: a bad request gives 2, and every other failure, such as no
// allocation in the range, gives 1.
int status_of(engine::AnalysisStatus s) { return s == engine::AnalysisStatus::bad_request ? 2 : 1; }

// --- a study of several decks or a network --------------------------------------------------

// The DO standards and measured data of every unit: --standard for all, else each unit's own
// file (--obs NAME=FILE or the one its deck names); a unit without one is unconstrained. A file
// named but unreadable is an error (exit 1) unless --standard makes it only the graph's.
bool read_unit_measured(const AllocateOptions& o, const engine::Study& study, std::vector<std::vector<engine::Standard>>& standards,
                        std::vector<std::shared_ptr<const graphics::MeasuredData>>& measured, std::string& error) {
  // Each pass adds exactly one entry to both lists, an empty one where there is nothing, so entry
  // i belongs to unit i of the study. Skipping a unit would shift the standards of all those after
  // it.
  for (const engine::StudyUnit& u : study.units()) {
    std::shared_ptr<graphics::MeasuredData> obs;
    if (!u.measured_path.empty()) {
      obs = std::make_shared<graphics::MeasuredData>();
      model::CollectingSink messages;
      graphics::ObsSource source;
      source.overlay_file = u.measured_path;
      source.window = &messages;
      int nerror = 0;
      graphics::read_observations(*obs, source, nerror);
      if (nerror > 0 && !o.standard) {
        error = "the measured-data file " + u.measured_path + " of " + u.name + " cannot be read:\n" + messages.text();
        if (error.back() == '\n') error.pop_back();
        return false;
      }
      // Reached only with --standard. What was read before the error is thrown away, so the unit
      // is treated below as having no measured data.
      if (nerror > 0) obs.reset();
    }
    // With --standard the list stays empty even when a file was read, because allocate_study has
    // put the one value into the request for all units.
    standards.push_back(o.standard || !obs ? std::vector<engine::Standard>{} : engine::standards_of(*obs));
    measured.push_back(obs);
  }
  return true;
}

// Where --out-dir puts the allocated deck of a study's deck: named after it (cobb_main.allocated.dat).
std::string allocated_deck_path(const AllocateOptions& o, const std::string& deck) {
  // Only the last extension is dropped, and the folder of the deck is not part of the name:
  // a/main.dat and b/main.dat would both become main.allocated.dat, a clash study_decks_allowed
  // refuses.
  return (std::filesystem::path(o.out_dir) / (std::filesystem::path(deck).stem().string() + ".allocated.dat")).string();
}

// Before anything runs: every deck of the study may be written in --out-dir, none over an
// input, an existing file only with --force, no two of them under one name.
bool study_decks_allowed(const AllocateOptions& o, const engine::Study& study, std::string& error) {
  if (o.out_dir.empty()) return true;
  std::vector<std::string> names;
  for (const engine::StudyUnit& u : study.units()) {
    const std::string path = allocated_deck_path(o, u.deck_path);
    if (std::find(names.begin(), names.end(), path) != names.end()) {
      error = "two allocated decks would be named " + path;
      return false;
    }
    names.push_back(path);
    // Looks at every deck of the study, not just the unit's own. With main.dat and
    // main.allocated.dat as inputs and their folder as --out-dir, the output of the first would
    // land on the second, and this is refused even with --force.
    for (const engine::StudyUnit& input : study.units()) {
      if (engine::same_file(path, input.deck_path)) {
        error = "will not write over the input deck " + input.deck_path;
        return false;
      }
    }
    if (!engine::destination_allowed(path, {}, error)) return false;
    if (engine::file_exists(path) && !o.force) {
      error = path + " exists (--force replaces it)";
      return false;
    }
  }
  return true;
}

// The allocated decks of a study: each deck an allocated load is in, as its file with the
// concentrations changed and everything else byte for byte.
bool add_study_decks(const AllocateOptions& o, const engine::AllocationResult& r, engine::OutputFiles& files,
                     std::string& error) {
  for (const engine::AllocationResult::AllocatedDeck& d : r.decks) {
    // A deck without an allocated load gets no file in the folder, although its name was checked
    // beforehand with the others.
    if (!d.changed) continue;
    // The deck is read again from disk because the output is built from the file's own text, with
    // d.text supplying the changed concentrations.
    const std::optional<engine::Deck> file = engine::Deck::read(d.path, error);
    if (!file) return false;
    if (!files.add_text(allocated_deck_path(o, d.path), engine::allocated_file_text(file->text(), d.text), true, error)) {
      return false;
    }
  }
  return true;
}

// The study's counterpart of the second half of allocate_command. The order is fixed by what each
// step needs: inputs_pass fills `study`, whose units give the output names and the measured-data
// files, and the criterion and standards must be in place before engine::allocate.
int allocate_study(AllocateOptions& o, std::ostream& out, std::ostream& err) {
  engine::AnalysisInputs inputs;
  inputs.deck_path = o.inputs.front();
  inputs.more_paths.assign(o.inputs.begin() + 1, o.inputs.end());
  inputs.base_folder = current_folder();
  inputs.networks = true;
  inputs.measured_of = o.obs_of;
  inputs.distributions = o.spec;
  engine::Study study;
  int status = 0;
  // When the check does not pass, `status` holds the exit status and nothing has been run or
  // written.
  if (!inputs_pass(inputs, "allocate", out, err, status, &study)) return status;
  if (o.probability && !read_criterion(o, err)) return 2;
  std::string error;
  // Done before the run, so that a long calculation is not spent on results that could not be
  // stored.
  if (!study_decks_allowed(o, study, error)) {
    err << "halveron allocate: " << error << '\n';
    return 2;
  }
  if (o.standard) o.request.standards = {engine::whole_river_standard(graphics::record::dissolved_oxygen, *o.standard)};
  std::vector<std::vector<engine::Standard>> standards;
  std::vector<std::shared_ptr<const graphics::MeasuredData>> measured;
  if (!read_unit_measured(o, study, standards, measured, error)) {
    err << "halveron allocate: " << error << '\n';
    return 1;
  }
  const engine::AllocationResult result = engine::allocate(study, standards, measured, o.request);
  if (!result.ok()) {
    err << "halveron allocate: " << result.message << '\n';
    return status_of(result.status);
  }
  // The report is printed before the files are written, so it is still shown when write_outputs
  // fails.
  out << engine::allocation_report(result, o.request);
  if (!o.tmdl.empty()) out << engine::load_table_report(result);
  if (!write_outputs(o, result, error)) {
    err << "halveron allocate: " << error << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

// Parses, settles the paths, checks the outputs and then runs one deck itself or hands a study on.
// A failure before the run ends with a message and a status, and no output is touched until
// write_outputs at the end.
int allocate_command(int argc, char** argv, std::ostream& out, std::ostream& err) {
  AllocateOptions o;
  std::string error;
  if (!parse_allocate(argc, argv, o, error)) {
    err << "halveron allocate: " << error << '\n';
    return 2;
  }
  // Every path given on the command line is relative to where the command was started.
  for (std::string* path : {&o.deck, &o.obs, &o.spec, &o.out, &o.out_dir, &o.csv, &o.tmdl, &o.plot}) {
    // An empty path is left alone: made absolute it would become the current folder and look like
    // an option that was given.
    if (!path->empty()) *path = engine::absolute_path(*path, current_folder());
  }
  // The first input is held twice, in o.deck and in o.inputs, so both copies have to be made
  // absolute.
  for (std::string& path : o.inputs) path = engine::absolute_path(path, current_folder());
  for (auto& named : o.obs_of) named.second = engine::absolute_path(named.second, current_folder());
  if (!outputs_allowed(o, error)) {
    err << "halveron allocate: " << error << '\n';
    return 2;
  }
  // Branches before the deck is read, since the first input of a study may be a network, which is
  // not a deck.
  if (is_study(o)) return allocate_study(o, out, err);
  const std::optional<engine::Deck> deck = engine::Deck::read(o.deck, error);
  if (!deck) {
    err << "halveron allocate: " << error << '\n';
    return 1;
  }
  engine::AnalysisInputs inputs;
  inputs.deck_path = o.deck;
  // The text already read is handed over, so the checker judges the same text that is allocated
  // below.
  inputs.deck_text = deck->text();
  inputs.measured = o.obs;
  inputs.distributions = o.spec;
  int status = 0;
  if (!inputs_pass(inputs, "allocate", out, err, status)) return status;
  if (o.probability && !read_criterion(o, err)) return 2;
  // A status other than 0 comes with its reason in `error` and becomes the exit status as it is: 1
  // for a file that cannot be read, 2 when there is no DO standard.
  if (const int failed = read_measured(o, *deck, error); failed != 0) {
    err << "halveron allocate: " << error << '\n';
    return failed;
  }
  const engine::AllocationResult result = engine::allocate(*deck, o.request);
  if (!result.ok()) {
    err << "halveron allocate: " << result.message << '\n';
    return status_of(result.status);
  }
  out << engine::allocation_report(result, o.request);
  // The load table is printed only when --tmdl asks for it, next to the CSV form that
  // write_outputs saves.
  if (!o.tmdl.empty()) out << engine::load_table_report(result);
  if (!write_outputs(o, result, error)) {
    err << "halveron allocate: " << error << '\n';
    return 1;
  }
  return 0;
}

}  // namespace halveron::cli
