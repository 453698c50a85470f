/*
 * Runs the calibrate command from its arguments to the written files. One plain deck goes through
 * calibrate_deck(), which folds the NAME=FILE forms into the plain ones, to calibrate_one();
 * several inputs or a network go to calibrate_study(). Both paths test destinations and inputs
 * before the fit, so that a long calculation is not wasted on a file that could not be written.
 * They then print the report, stage the files in an OutputFiles and commit them together. Steps
 * report failure by false and a message, which fail() prints before it returns the exit status.
 */
#include "cli/commands.h"

#include <cctype>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "engine/analysis/analysis_tables.h"
#include "engine/analysis/calibration.h"
#include "engine/check/deck_check.h"
#include "engine/files/files.h"
#include "engine/files/new_file.h"
#include "graphics/plot_records.h"
#include "records/record.h"
#include "cli/calibrate_arguments.h"
#include "cli/calibrated_outputs.h"
#include "cli/calibration_plot.h"
#include "engine/analysis/calibration_report.h"
#include "cli/input_check.h"
#include "cli/run_setup.h"

namespace halveron::cli {

namespace fs = std::filesystem;

const char* const kCalibrateUsage =
    "usage: halveron calibrate DECK|NETWORK... --fit CODE[@NAME][,...] [--obs [NAME=]FILE]...\n"
    "                          [--range CODE[@NAME]=LO:HI]... [--quantities R[,R...]]\n"
    "                          [--weights [NAME:]R=W,...] [--method local|global] [--seed S] [--jobs J]\n"
    "                          [--out [NAME=]FILE]... [--out-dir DIR] [--csv FILE] [--residuals FILE]\n"
    "                          [--plot FILE [--record R]] [--force]\n"
    "  Fits the sensitivity codes (per cent changes; degrees for TEMP) at once to the station\n"
    "  means of the measured data by bounded least squares, and prints the goodness of fit\n"
    "  before and after, the fitted values with standard errors, 95 % intervals and\n"
    "  correlations, and warnings for parameters the data cannot fix or that end on a bound.\n"
    "  The deck and the measured data are checked first. Exit status 0 when the fit ended, 1\n"
    "  when the checker found errors (nothing run), the deck, the data or the fit failed, 2 for\n"
    "  a bad command or a destination that cannot be written. No existing file is replaced\n"
    "  without --force, the inputs never; the outputs are written all together or not at all.\n"
    "  Several decks, or networks of reaches (RIVER.net), are fitted as one study: every station\n"
    "  of every survey in one least-squares problem. NAME is a deck's file stem (JULY for\n"
    "  JULY.dat) or a reach's name, matched without regard to case.\n"
    "    --fit CODE,...      the codes to fit, as the parameter file names them (COXY, SEDI, TEMP);\n"
    "                        CODE@NAME fits the code of that deck or reach on its own\n"
    "    --obs FILE          the measured data (default: the file named after HALT in DECK);\n"
    "                        NAME=FILE for one deck or reach of several\n"
    "    --range CODE=LO:HI  the range searched (default -90:500 per cent, TEMP -10:10 degrees)\n"
    "    --quantities R,...  the plot records fitted (default: every modelled one with stations)\n"
    "    --weights R=W,...   multiplies record R's residuals by W (default 1); NAME:R=W in one deck\n"
    "    --method M          local: Levenberg-Marquardt from the deck's values (default);\n"
    "                        global: a seeded random search of the ranges, then the local fit\n"
    "    --seed S            the global search's seed (default 1)\n"
    "    --jobs J            model runs at once (default 0: one per core); the result is the same\n"
    "    --out FILE.dat      the calibrated deck: the fitted codes' data cards changed in their own\n"
    "                        columns, every other byte as it was, a comment at the top;\n"
    "                        NAME=FILE for one deck of several (a network: its .net file)\n"
    "    --out-dir DIR       every input's calibrated deck as DIR/DECK.calibrated.dat (a network:\n"
    "                        DIR/RIVER.calibrated.net naming each reach's calibrated deck)\n"
    "    --csv FILE          parameter,initial,fitted,stderr,lower95,upper95,at_bound\n"
    "    --residuals FILE    one row per observation: station,river_mile,record,quantity,minimum,\n"
    "                        mean,maximum,before,after,scaled_residual_before,scaled_residual_after\n"
    "                        (first deck with several inputs, reach with a network)\n"
    "    --plot FILE         the graph of record R (--record, default 5) with the measured data,\n"
    "                        before calibration dashed and calibrated solid (.png .bmp .pdf .svg)\n"
    "    --force             replace existing output files\n";

namespace {

class CollectingSink : public model::MessageSink {
 public:
  void line(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// The two files that the calibration of a single deck reads. obs is filled after the deck has been
// read, because the deck may name it, so all() is complete only from then on.
struct Inputs {
  fs::path deck;
  fs::path obs;
  std::vector<std::string> all() const { return {deck.string(), obs.string()}; }
};

// An output: a file in a folder that can be written, never an input, an existing file only
// with --force.
bool check_output(const std::string& option, const std::string& path, const std::vector<std::string>& inputs,
                  bool force, std::string& error) {
  if (path.empty()) return true;
  if (!engine::destination_allowed(path, inputs, error)) {
    error = option + " " + error;
    return false;
  }
  std::error_code ec;
  // symlink_status() looks at the link itself, so a link whose target is gone still counts as
  // existing and needs --force. Passing ec keeps the call from throwing.
  if (!force && fs::exists(fs::symlink_status(path, ec))) {
    error = option + " " + path + " exists (give --force to replace it)";
    return false;
  }
  return true;
}

// The measured-data file: --obs against the current directory, else the one the deck names.
bool obs_path(const CalibrateArguments& a, const engine::Deck& deck, const fs::path& deck_path, fs::path& path,
              std::string& error) {
  if (!a.obs.empty()) {
    path = engine::absolute_path(a.obs, current_folder());
    return true;
  }
  path = engine::measured_data_path(deck_path.string(), deck.text());
  if (path.empty()) {
    error = "the deck names no measured-data file after HALT: give one with --obs FILE";
    return false;
  }
  return true;
}

bool read_measured_data(const fs::path& path, graphics::MeasuredData& data, std::string& error) {
  CollectingSink sink;
  graphics::ObsSource source;
  source.overlay_file = path.string();
  // source holds a bare pointer to sink, so sink has to live until read_observations() returns.
  // The lines it collects are used only when nerror is not 0.
  source.window = &sink;
  int nerror = 0;
  graphics::read_observations(data, source, nerror);
  if (nerror == 0) return true;
  error = "the measured data cannot be read:";
  for (const std::string& l : sink.lines) error += "\n" + l;
  return false;
}

// Every output is written beside its destination first and moved into place only when all
// of them are complete, so a graph that cannot be drawn leaves no deck or table behind.
bool write_outputs(const CalibrateArguments& a, const Inputs& in, const engine::Deck& deck,
                   const engine::CalibrationResult& result, const graphics::MeasuredData& data, std::ostream& out,
                   std::string& error) {
  engine::OutputFiles files;
  // Collected while the deck text is built but printed only after the commit, when the deck they
  // are about is in place.
  std::vector<std::string> notes;
  if (!a.out.empty()) {
    std::string text;
    if (!engine::calibrated_deck(deck, result, in.obs.filename().string(), text, notes, error) ||
        !files.add_text(a.out, text, a.force, error)) {
      return false;
    }
  }
  if (!a.csv.empty() && !files.add_text(a.csv, engine::calibration_csv(result), a.force, error)) return false;
  if (!a.residuals.empty() && !files.add_text(a.residuals, engine::residuals_csv(result), a.force, error)) return false;
  if (!a.plot.empty()) {
    CalibrationPlot plot;
    plot.record = a.record;
    plot.deck = in.deck.string();
    if (!files.add(a.plot, a.force,
                   [&](const fs::path& temporary, std::string& e) {
                     // The drawing goes to the temporary file that add() supplies, not to a.plot.
                     // The callback holds plot by reference, and plot ends with this block, so it
                     // has to run inside add().
                     plot.path = temporary.string();
                     return write_calibration_plot(plot, result, data, e);
                   },
                   error)) {
      return false;
    }
  }
  if (!files.commit(error)) return false;
  if (!a.out.empty()) {
    out << "\nCalibrated deck: " << a.out << '\n';
    for (const std::string& note : notes) out << "  note: " << note << '\n';
  }
  return true;
}

std::string folded(std::string_view text) {
  std::string f(text);
  for (char& c : f) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return f;
}

// Hands the status back so that a caller can print and leave in one statement. Callers pass 2 for
// bad arguments or a refused destination and 1 for trouble with the deck, the data, the fit or the
// writing.
int fail(std::ostream& err, const std::string& error, int status) {
  err << "halveron calibrate: " << error << '\n';
  return status;
}

// A deck alone, as it has always been calibrated.
int calibrate_one(const CalibrateArguments& a, std::ostream& out, std::ostream& err) {
  // The steps run from cheap to costly: paths, then the checker, then one run of the deck, then
  // the fit. The outputs can be checked only after obs_path(), since the measured-data file is one
  // of the inputs they may not replace.
  std::string error;

  Inputs in;
  in.deck = engine::absolute_path(a.deck, current_folder());
  const std::optional<engine::Deck> deck = engine::Deck::read(in.deck, error);
  if (!deck) return fail(err, "cannot read the deck: " + error, 1);
  if (!obs_path(a, *deck, in.deck, in.obs, error)) return fail(err, error, 1);
  if (!engine::is_regular_file(in.obs.string())) return fail(err, "cannot read the measured-data file " + in.obs.string(), 1);
  if (!check_output("--out", a.out, in.all(), a.force, error) || !check_output("--csv", a.csv, in.all(), a.force, error) ||
      !check_output("--plot", a.plot, in.all(), a.force, error) ||
      !check_output("--residuals", a.residuals, in.all(), a.force, error)) {
    return fail(err, error, 2);
  }
  engine::AnalysisInputs inputs;
  inputs.deck_path = in.deck.string();
  inputs.deck_text = deck->text();
  inputs.measured = a.obs;
  int status = 0;
  if (!inputs_pass(inputs, "calibrate", out, err, status)) return status;

  // The unchanged deck is run once before the fit, so that a deck that fails by itself is reported
  // as such; can_plot() also needs a result to look at.
  const engine::RunResult base = engine::run(*deck, {});
  if (!base.ok) {
    std::string first = base.messages.empty() ? "the run did not end normally" : base.messages.front().text;
    // Strips the leading blanks of the message. If it is nothing but blanks, find_first_not_of()
    // gives npos and erase() empties it.
    first.erase(0, first.find_first_not_of(' '));
    return fail(err, "the deck does not run without errors: " + first, 1);
  }
  if (!a.plot.empty() && !can_plot(base, a.record, error)) return fail(err, error, 1);
  // Asked before the fit because an answer of no would make the whole fit useless for --out.
  if (!a.out.empty() && !engine::can_write_changes(*deck, a.request.parameters, error)) return fail(err, error, 1);
  graphics::MeasuredData data;
  if (!read_measured_data(in.obs, data, error)) return fail(err, error, 1);

  const engine::CalibrationResult result = engine::calibrate(*deck, data, a.request);
  // A request that the engine refuses counts as a bad command and ends with 2; any other failure
  // of the fit ends with 1.
  if (result.status == engine::AnalysisStatus::bad_request) return fail(err, result.message, 2);
  if (!result.ok()) return fail(err, result.message, 1);

  engine::CalibrationHeading heading;
  heading.deck = a.deck;
  heading.obs = a.obs.empty() ? in.obs.string() : a.obs;
  heading.method = a.request.method;
  heading.seed = a.request.seed;
  heading.jobs = a.request.jobs;
  // Runs from 0 to kPlotRecords inclusive so that a label's index is its record number.
  for (int r = 0; r <= graphics::kPlotRecords; ++r) {
    heading.labels[static_cast<std::size_t>(r)] = std::string(graphics::plot_record_row(r).caption);
  }
  // The report comes out before the files are written, so it is not lost when writing fails and
  // the status is 1.
  out << engine::calibration_report(heading, result);
  if (!write_outputs(a, in, *deck, result, data, out, error)) return fail(err, error, 1);
  return 0;
}

// A deck alone may name its calibrated deck with --out DECK=FILE or --out-dir DIR too.
bool single_output(CalibrateArguments& a, std::string& error) {
  // For "data/JULY.dat" the stem is JULY, the name that --out must use; with --out-dir fit the
  // calibrated deck becomes fit/JULY.calibrated.dat.
  const std::string stem = fs::path(a.deck).stem().string();
  // parse_file() has refused the same name twice without regard to case, so at most one entry can
  // match and a second one ends in the error.
  for (const NamedFile& f : a.out_of) {
    if (folded(f.name) != folded(stem)) {
      error = "--out " + f.name + "=" + f.path + ": the study has no deck or network named " + f.name;
      return false;
    }
    a.out = f.path;
  }
  if (!a.out_dir.empty()) a.out = (fs::path(a.out_dir) / (stem + ".calibrated.dat")).string();
  return true;
}

// The measured data of every unit of the study: its file read, or none for a reach without a
// survey. False, with the reason, for a deck without one or a file that cannot be read.
bool study_data(const engine::Study& study, std::vector<graphics::MeasuredData>& data,
                std::vector<const graphics::MeasuredData*>& by_unit, std::string& error) {
  // data gets its full size first and does not grow afterwards, because by_unit keeps pointers to
  // its elements. The caller has to keep data alive and unresized while it uses by_unit, where a
  // null entry means that the unit has no survey.
  data.resize(static_cast<std::size_t>(study.size()));
  by_unit.assign(data.size(), nullptr);
  for (int u = 0; u < study.size(); ++u) {
    const engine::StudyUnit& unit = study.unit(u);
    const bool given = !unit.measured_path.empty() && engine::is_regular_file(unit.measured_path);
    // The entry stays null. A reach whose path leads to no regular file is treated like one
    // without a path; for a deck either case is an error below.
    if (!given && unit.reach >= 0) continue;  // a reach without a survey of its own
    if (!given) {
      error = unit.measured_path.empty()
                  ? "the deck " + unit.name + " names no measured-data file after HALT: give one with --obs " + unit.name + "=FILE"
                  : "cannot read the measured-data file " + unit.measured_path + " of " + unit.name;
      return false;
    }
    if (!read_measured_data(unit.measured_path, data[static_cast<std::size_t>(u)], error)) {
      error = unit.name + ": " + error;
      return false;
    }
    by_unit[static_cast<std::size_t>(u)] = &data[static_cast<std::size_t>(u)];
  }
  return true;
}

// Every file the study reads, which no output may replace.
std::vector<std::string> study_inputs(const engine::Study& study) {
  std::vector<std::string> inputs;
  // Members and units are both walked, since a network's own file is not the deck of any of its
  // reaches.
  for (const engine::StudyMember& m : study.members()) inputs.push_back(m.path);
  for (const engine::StudyUnit& u : study.units()) {
    inputs.push_back(u.deck_path);
    if (!u.measured_path.empty()) inputs.push_back(u.measured_path);
  }
  return inputs;
}

// A file as the heading names it: relative to where the command was started when inside it.
std::string shown(const std::string& path) {
  // Works on the text of the paths alone, without asking the disk. Started in /work,
  // /work/a/JULY.dat is shown as a/JULY.dat, while /data/JULY.dat would become ../data/JULY.dat
  // and is therefore shown in full.
  const fs::path relative = fs::path(path).lexically_normal().lexically_proximate(current_folder());
  return relative.empty() || relative.string().starts_with("..") ? path : relative.string();
}

engine::CalibrationHeading study_heading(const CalibrateArguments& a, const engine::Study& study,
                                          const std::vector<const graphics::MeasuredData*>& data) {
  engine::CalibrationHeading heading;
  for (const std::string& input : a.inputs) heading.deck += (heading.deck.empty() ? "" : ", ") + input;
  for (int u = 0; u < study.size(); ++u) {
    const engine::StudyUnit& unit = study.unit(u);
    // The third text is empty for a unit without measured data, even if it has a path, because the
    // pointer and not the path tells whether a survey was read.
    heading.sources.push_back({unit.name, shown(unit.deck_path),
                               data[static_cast<std::size_t>(u)] != nullptr ? shown(unit.measured_path) : ""});
  }
  heading.method = a.request.method;
  heading.seed = a.request.seed;
  heading.jobs = a.request.jobs;
  for (int r = 0; r <= graphics::kPlotRecords; ++r) {
    heading.labels[static_cast<std::size_t>(r)] = std::string(graphics::plot_record_row(r).caption);
  }
  return heading;
}

bool write_study_outputs(const CalibrateArguments& a, const engine::Study& study,
                         const std::vector<CalibratedFile>& plan, const engine::CalibrationResult& result,
                         std::ostream& out, std::string& error) {
  engine::OutputFiles files;
  std::vector<std::string> notes;
  // Same order as for a single deck: stage everything, commit, then print. No graph is drawn here,
  // as calibrate_study() refuses --plot.
  if (!stage_calibrated(study, plan, result, a.force, files, notes, error)) return false;
  if (!a.csv.empty() && !files.add_text(a.csv, engine::calibration_csv(result), a.force, error)) return false;
  if (!a.residuals.empty() && !files.add_text(a.residuals, engine::residuals_csv(result), a.force, error)) return false;
  if (!files.commit(error)) return false;
  if (!plan.empty()) out << calibrated_lines(study, plan);
  for (const std::string& note : notes) out << "  note: " << note << '\n';
  return true;
}

// Several decks or networks as one study: one fit to every survey.
int calibrate_study(const CalibrateArguments& a, std::ostream& out, std::ostream& err) {
  std::string error;
  if (!a.obs.empty()) return fail(err, "--obs FILE is for one deck: give --obs NAME=FILE for each deck or reach", 2);
  if (!a.plot.empty()) return fail(err, "--plot draws the calibration of one deck: leave it out for a study", 2);
  engine::AnalysisInputs inputs;
  inputs.deck_path = a.inputs.front();
  inputs.more_paths.assign(a.inputs.begin() + 1, a.inputs.end());
  inputs.base_folder = current_folder();
  inputs.networks = true;
  // calibrate_command() makes only the plain paths absolute, so the named ones are done here.
  for (const NamedFile& f : a.obs_of) inputs.measured_of.emplace_back(f.name, engine::absolute_path(f.path, current_folder()));
  engine::Study study;
  int status = 0;
  // study is filled by this call, so nothing that asks about units or members can come before it.
  if (!inputs_pass(inputs, "calibrate", out, err, status, &study)) return status;

  std::vector<CalibratedFile> plan;
  if (!plan_calibrated(study, a, plan, error)) return fail(err, error, 2);
  // The list has to hold the inputs of all units, so that --csv of the study cannot replace the
  // deck of one of its reaches.
  const std::vector<std::string> read = study_inputs(study);
  for (const CalibratedFile& f : plan) {
    if (!check_output("--out", f.path, read, a.force, error)) return fail(err, error, 2);
  }
  if (!check_output("--csv", a.csv, read, a.force, error) || !check_output("--residuals", a.residuals, read, a.force, error)) {
    return fail(err, error, 2);
  }
  if (!can_write_calibrated(study, plan, a.request.parameters, error)) return fail(err, error, 1);
  std::vector<graphics::MeasuredData> data;
  std::vector<const graphics::MeasuredData*> by_unit;
  if (!study_data(study, data, by_unit, error)) return fail(err, error, 1);

  // by_unit points into data, so both must live until calibrate() returns; the heading reads
  // by_unit after that.
  const engine::CalibrationResult result = engine::calibrate(engine::calibration_members(study, by_unit), a.request);
  if (result.status == engine::AnalysisStatus::bad_request) return fail(err, result.message, 2);
  if (!result.ok()) return fail(err, result.message, 1);
  out << engine::calibration_report(study_heading(a, study, by_unit), result);
  if (!write_study_outputs(a, study, plan, result, out, error)) return fail(err, error, 1);
  return 0;
}

int calibrate_deck(CalibrateArguments& a, std::ostream& out, std::ostream& err) {
  std::string error;
  if (!a.obs_of.empty()) {
    const NamedFile& f = a.obs_of.front();
    // One deck has one name, so a second --obs NAME=FILE cannot belong to it. The name is compared
    // with the file stem in folded form: july matches JULY.dat.
    if (a.obs_of.size() > 1 || folded(f.name) != folded(fs::path(a.deck).stem().string())) {
      return fail(err, "--obs " + f.name + "=" + f.path + ": the study has no deck or reach named " + f.name, 2);
    }
    a.obs = engine::absolute_path(f.path, current_folder());
  }
  if (!single_output(a, error)) return fail(err, error, 2);
  // single_output() may just have set a.out from NAME=FILE or --out-dir, which calibrate_command()
  // did not make absolute.
  if (!a.out.empty()) a.out = engine::absolute_path(a.out, current_folder());
  return calibrate_one(a, out, err);
}

}  // namespace

int calibrate_command(int argc, char** argv, std::ostream& out, std::ostream& err) {
  CalibrateArguments a;
  std::string error;
  // Needs argc to be at least 2, with argv[1] the command's name; with less the range would run
  // backwards. The words are views into argv.
  const std::vector<std::string_view> words(argv + 2, argv + argc);
  if (!parse_calibrate(words, a, error)) return fail(err, error, 2);
  // Every path given on the command line is relative to where the command was started.
  for (std::string* path : {&a.obs, &a.out, &a.csv, &a.plot, &a.residuals}) {
    // An empty path has to stay empty, because that is how the later steps see that an option was
    // not given.
    if (!path->empty()) *path = engine::absolute_path(*path, current_folder());
  }
  // A single network takes the study path as well, since it can stand for several reaches.
  if (a.inputs.size() == 1 && !engine::is_network_path(a.deck)) return calibrate_deck(a, out, err);
  return calibrate_study(a, out, err);
}

}  // namespace halveron::cli
