// Calibration, allocation and uncertainty from Python: the engine's request from the package's
// arguments, the checker's gate on the analysis' own inputs, the analysis without the
// interpreter lock, and its result as plain values with the CSV texts the command line writes.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bindings.h"
#include "engine/analysis/allocation.h"
#include "engine/analysis/allocation_report.h"
#include "engine/analysis/analysis_tables.h"
#include "engine/analysis/calibration.h"
#include "engine/analysis/calibration_report.h"
#include "engine/analysis/uncertainty_analysis.h"
#include "engine/analysis/uncertainty_report.h"
#include "engine/check/deck_check.h"
#include "engine/study/study.h"
#include "graphics/plot_records.h"
#include "records/record.h"
#include "text.h"

namespace halveron::python {

namespace {

// What a bad request is in Python: a wrong argument (ValueError); anything else is the
// analysis' own failure (halveron.Error), and a caller's interrupt was already raised.
void raise_unless_ok(const engine::AnalysisResult& r) {
  // The two raising branches leave ok, no_answer, too_many_failures and cancelled to fall through.
  // For those the caller still builds its dictionary, and Python learns the outcome from its
  // "status" and "message" entries. Callers must run this before they convert the result, so that
  // a refused request never turns into a dictionary.
  if (r.status == engine::AnalysisStatus::bad_request) raise_argument_error(r.message);
  if (r.status == engine::AnalysisStatus::deck_fails || r.status == engine::AnalysisStatus::input_errors) {
    raise_error(r.message);
  }
}

// These strings are what Python code compares against, so changing one changes the package's
// interface. The switch has no default, which lets a compiler that warns about unhandled
// enumerators point at a status added later. Until that status gets its case here, Python would
// see an empty string.
const char* status_name(engine::AnalysisStatus s) {
  switch (s) {
    case engine::AnalysisStatus::ok: return "ok";
    case engine::AnalysisStatus::bad_request: return "bad_request";
    case engine::AnalysisStatus::input_errors: return "input_errors";
    case engine::AnalysisStatus::deck_fails: return "deck_fails";
    case engine::AnalysisStatus::no_answer: return "no_answer";
    case engine::AnalysisStatus::too_many_failures: return "too_many_failures";
    case engine::AnalysisStatus::cancelled: return "cancelled";
  }
  return "";
}

// Calibration, allocation and uncertainty results all pass through here, so the four keys have the
// same names and types whichever analysis ran. The dictionary is changed in place, and the caller
// adds its own fields afterwards.
void put_status(py::dict& out, const engine::AnalysisResult& r) {
  out["status"] = status_name(r.status);
  out["message"] = to_str(r.message);
  out["runs_made"] = r.runs_made;
  out["runs_failed"] = r.runs_failed;
}

py::list str_list(const std::vector<std::string>& lines) {
  py::list out;
  for (const std::string& l : lines) out.append(to_str(l));
  return out;
}

// The run is taken by value and moved into a shared_ptr, so the Python object owns its own run and
// outlives the analysis result it came from. Callers pass members of a const result, which means
// one copy of the run for each call.
py::object run_of(engine::RunResult run) {
  return py::cast(RunRecord{std::make_shared<engine::RunResult>(std::move(run)), false});
}

// The measured data of an analysis: `obs` when given, else the file the deck names after
// HALT. False, with the reader's messages, when that file is there but does not read.
bool read_measured(const engine::Deck& deck, const std::string& obs, graphics::MeasuredData& data,
                   std::string& error) {
  const std::string path = obs.empty() ? engine::measured_data_path(deck.path(), deck.text()) : obs;
  // Having no measured data at all counts as success, and `data` stays as the caller made it. A
  // caller that cannot work without measurements has to test for that itself: calibrate refuses an
  // empty path beforehand, and set_standards looks for a DO standard afterwards.
  if (path.empty()) return true;
  model::CollectingSink messages;
  graphics::ObsSource source;
  source.overlay_file = path;
  // The sink is a local that `source` only points to, so neither may be used beyond this call.
  // Whatever the reader reports lands in `messages` and becomes the body of the error text below.
  source.window = &messages;
  int nerror = 0;
  graphics::read_observations(data, source, nerror);
  if (nerror == 0) return true;
  error = "the measured-data file " + path + " cannot be read:\n" + messages.text();
  // The text was just given a fixed beginning, so it is not empty and back() is defined even when
  // the reader left no message. Only one newline is dropped: "...read:\nbad card\n" becomes
  // "...read:\nbad card".
  if (error.back() == '\n') error.pop_back();
  return false;
}

// (what could not be read or "", [(file, line, column, severity, message, card), ...]) of the
// deck with the measured data and distributions the analysis reads; `with_measured` false for an
// analysis that reads no measured data, whose file is then not checked.
py::tuple check_analysis(const DeckHandle& deck, const std::string& measured, const std::string& distributions,
                         bool with_measured) {
  // The paths and texts are put into a plain C++ structure while the interpreter lock is still
  // held. The check that follows then needs no Python object.
  engine::AnalysisInputs inputs;
  inputs.deck_path = deck.deck().path();
  inputs.deck_text = deck.deck().text();
  inputs.measured = measured;
  inputs.distributions = distributions;
  inputs.with_measured = with_measured;
  engine::InputCheck check;
  {
    // The inner block sets how long the lock is released. Its destructor takes the lock back, also
    // when the check throws, and this must happen before to_str and make_tuple below create Python
    // objects.
    py::gil_scoped_release unlocked;
    check = engine::check_analysis_inputs(inputs);
  }
  return py::make_tuple(to_str(check.error), finding_tuples(check.findings));
}

// A study read through the gate: the decks and networks an analysis varies together.
struct StudyHandle {
  // Copies of the handle share one study, which lives as long as any of them does. It is const, so
  // one analysis cannot change what the next one on the same handle sees. The analyses borrow it
  // by reference while the Python call keeps its argument alive.
  std::shared_ptr<const engine::Study> study;
};

// (study or None, what could not be read or "", findings) of the files at `paths` (absolute),
// with measured data given by NAME=FILE and the analysis' distributions file.
py::tuple load_study(const std::vector<std::string>& paths,
                     const std::vector<std::pair<std::string, std::string>>& measured_of,
                     const std::string& distributions) {
  // This has to come before front() and begin() + 1 below, both of which are undefined on an empty
  // list.
  if (paths.empty()) raise_argument_error("decks: a study needs at least one deck or network");
  engine::AnalysisInputs inputs;
  inputs.deck_path = paths.front();
  // The first path takes the place a single deck would have and the others follow in their given
  // order: paths a, b, c give deck_path a and more_paths b, c. With a single path more_paths is
  // empty.
  inputs.more_paths.assign(paths.begin() + 1, paths.end());
  inputs.networks = true;
  inputs.measured_of = measured_of;
  inputs.distributions = distributions;
  auto study = std::make_shared<engine::Study>();
  engine::InputCheck check;
  {
    py::gil_scoped_release unlocked;
    // The check fills the study through a borrowed pointer while the shared_ptr here keeps
    // ownership. The study is handed on only once the check has passed.
    check = engine::check_analysis_inputs(inputs, study.get());
  }
  // A study whose check did not pass is dropped here and Python gets None in its place. The
  // findings are returned in both cases, so a caller can show them for a study that did load.
  // After the move `study` is empty and must not be used again.
  py::object handle = check.passed() ? py::cast(StudyHandle{std::move(study)}) : py::none();
  return py::make_tuple(handle, to_str(check.error), finding_tuples(check.findings));
}

// ---- the parameter distributions of uncertainty and probabilistic allocation ----

engine::ParameterDistributions distributions_from(const std::string& spec) {
  // The reader reports its problems as a list, and they are raised together as one message with a
  // newline between entries and none at the end: "a" and "b" become "a\nb". The user can then
  // correct them all in one go.
  std::vector<std::string> errors;
  std::optional<engine::ParameterDistributions> d = engine::read_distributions(spec, errors);
  if (!d) {
    std::string message;
    for (const std::string& e : errors) message += (message.empty() ? "" : "\n") + e;
    raise_deck_error(message, py::list());
  }
  // Reaching this line relies on raise_deck_error not returning, since `d` would otherwise be
  // empty here. The move spares a copy of the distributions, and `d` is not read again.
  return std::move(*d);
}

const char* method_name(engine::UncertaintyMethod m) {
  return m == engine::UncertaintyMethod::lhs ? "lhs" : m == engine::UncertaintyMethod::random ? "random" : "foea";
}

// The inverse of method_name, except that a name other than "random" or "foea" becomes lhs without
// an error. The spelling therefore has to be checked before it gets here.
engine::UncertaintyMethod method_of(const std::string& method) {
  return method == "random" ? engine::UncertaintyMethod::random
         : method == "foea" ? engine::UncertaintyMethod::foea
                            : engine::UncertaintyMethod::lhs;
}

// ---- calibration ----------------------------------------------------------------------------

const char* stop_name(engine::FitStop s) {
  // As in status_name, the strings are part of the Python interface and a stop reason without a
  // case would come out empty. The reason is separate from the result's status: it goes into
  // "stop", beside the engine's own wording in "stopped".
  switch (s) {
    case engine::FitStop::converged: return "converged";
    case engine::FitStop::iteration_limit: return "iteration_limit";
    case engine::FitStop::evaluation_limit: return "evaluation_limit";
    case engine::FitStop::cancelled: return "cancelled";
    case engine::FitStop::failed: return "failed";
  }
  return "";
}

const char* bound_name(engine::Bound b) {
  return b == engine::Bound::lower ? "lower" : b == engine::Bound::upper ? "upper" : "none";
}

// The values travel by position and without names, so the Python side has to unpack them in this
// same order. A new metric changes the length of the tuple for quantities of the whole fit and of
// each unit alike.
py::tuple metrics_of(const engine::FitMetrics& m) { return py::make_tuple(m.count, m.rmse, m.bias, m.nse, m.kge); }

py::list fitted_of(const engine::CalibrationResult& r) {
  py::list out;
  for (const engine::FittedParameter& p : r.parameters) {
    const engine::ParameterStatistics& s = p.statistics;
    // One flat tuple joins the fit's own values with the statistics nested in them. The order is
    // the contract with the Python side, and the bound goes across as a word instead of an
    // enumerator.
    out.append(py::make_tuple(p.name(), p.code, p.scope, p.lower, p.upper, p.initial, p.fitted, s.standard_error,
                              s.lower95, s.upper95,
                              s.no_effect, s.identifiable, bound_name(s.at_bound)));
  }
  return out;
}

py::list observations_of(const engine::CalibrationResult& r) {
  py::list out;
  for (const engine::Observation& o : r.observations) {
    out.append(py::make_tuple(o.unit, o.record, o.station, to_str(o.label), o.mile, o.measured, o.minimum, o.maximum,
                              o.spread,
                              o.weight, o.junction, o.fraction));
  }
  return out;
}

// CODE or CODE@NAME, a code fitted in every deck and reach or only in the one named.
engine::FitParameter fit_parameter(const std::string& name) {
  // The name is split at the first '@', so a later one belongs to the scope. "X1@North" gives code
  // "X1" and scope "North". Without an '@' the position is npos, substr(0, npos) takes the whole
  // name, and the scope is left unset.
  const std::size_t at = name.find('@');
  engine::FitParameter p;
  // default_range both tests the code and fills `p` with its usual limits. Those stand unless the
  // caller gives a range of its own in calibration_request.
  if (!engine::default_range(name.substr(0, at), p)) raise_argument_error("fit: unknown parameter code '" + name + "'");
  if (at != std::string::npos) p.scope = name.substr(at + 1);
  return p;
}

// The request of the package's checked arguments: the codes as named, ranges by those names,
// weights as (scope, record, weight) with the scope '' for every deck and reach.
engine::CalibrationRequest calibration_request(const std::vector<std::string>& codes,
                                               const std::map<std::string, std::pair<double, double>>& ranges,
                                               const std::vector<int>& records,
                                               const std::vector<std::tuple<std::string, int, double>>& weights,
                                               const std::string& method, std::uint64_t seed, int jobs) {
  engine::CalibrationRequest request;
  for (const std::string& code : codes) {
    engine::FitParameter p = fit_parameter(code);
    // Ranges are looked up by the full name as it was given to fit, scope included. With "X1" and
    // "X1@North" both fitted, a range for "X1" changes only the first, and the second keeps its
    // default limits.
    if (const auto r = ranges.find(code); r != ranges.end()) {
      p.lower = r->second.first;
      p.upper = r->second.second;
    }
    request.parameters.push_back(p);
  }
  // Each range must belong to a fitted name, spelled the same way: fitting "X1@North" with a range
  // for "X1" is refused. Without this loop such a range would be ignored and the fit would
  // silently use the default limits.
  for (const auto& [code, range] : ranges) {
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
      raise_argument_error("ranges: names '" + code + "', which fit does not");
    }
  }
  request.records = records;
  // The order changes here: Python gives (scope, record, weight), the engine's structure takes
  // record, weight, scope. The scope is copied as it is, without the splitting at '@' that
  // parameter names get.
  for (const auto& [scope, record, weight] : weights) request.weights.push_back({record, weight, scope});
  // Only the exact word "global" selects the global method; any other text means a local fit.
  request.method = method == "global" ? engine::FitMethod::global : engine::FitMethod::local;
  request.seed = seed;
  request.jobs = jobs;
  std::string error;
  // The check comes last because it judges the finished request, with defaults and given ranges
  // merged. Both calibrate and study_calibrate build their request before anything else, so a bad
  // argument is reported before any model run is made. The cancel pointer is not set yet, as the
  // flag belongs to the caller's frame.
  if (!engine::check_request(request, error)) raise_argument_error(error);
  return request;
}

engine::CalibrationHeading calibration_heading(const engine::Deck& deck, const std::string& obs,
                                               const engine::CalibrationRequest& request) {
  engine::CalibrationHeading heading;
  heading.deck = deck.path();
  heading.obs = obs;
  heading.method = request.method;
  heading.seed = request.seed;
  heading.jobs = request.jobs;
  // The loop includes kPlotRecords itself, because labels are indexed directly by record number
  // and start at 0. The array therefore needs kPlotRecords + 1 places. Each caption is copied into
  // a string of the heading's own.
  for (int r = 0; r <= graphics::kPlotRecords; ++r) {
    heading.labels[static_cast<std::size_t>(r)] = std::string(graphics::plot_record_row(r).caption);
  }
  return heading;
}

py::list units_of(const engine::CalibrationResult& r) {
  py::list out;
  for (const engine::CalibrationUnit& u : r.units) {
    py::list quantities;
    for (const engine::QuantityFit& q : u.quantities) {
      quantities.append(py::make_tuple(q.record, metrics_of(q.before), metrics_of(q.after)));
    }
    // The label depends on whether the calibration has several members, so the same unit may be
    // named differently in a study than in a single deck. Both runs are copied into Python objects
    // of their own, which makes this the heavy part of the tuple.
    out.append(py::make_tuple(to_str(u.label(r.several_members())), to_str(u.deck), to_str(u.reach), u.member,
                              run_of(u.before), run_of(u.after), quantities));
  }
  return out;
}

// The fields every calibration has, of a deck or of a study.
py::dict calibration_fields(const engine::CalibrationResult& r, const engine::CalibrationHeading& heading) {
  // Everything is derived from the one result `r`, so the CSV texts, the report and the plain
  // values describe the same fit. A result that passed raise_unless_ok without being ok, such as a
  // cancelled one, gets the same set of keys.
  py::dict out;
  put_status(out, r);
  out["csv"] = to_str(engine::calibration_csv(r));
  out["residuals_csv"] = to_str(engine::residuals_csv(r));
  out["report"] = to_str(engine::calibration_report(heading, r));
  out["units"] = units_of(r);
  out["parameters"] = fitted_of(r);
  out["correlation"] = r.correlation;
  py::list quantities;
  for (const engine::QuantityFit& q : r.quantities) {
    quantities.append(py::make_tuple(q.record, metrics_of(q.before), metrics_of(q.after)));
  }
  out["quantities"] = quantities;
  out["observations"] = observations_of(r);
  out["notes"] = str_list(r.notes);
  out["warnings"] = str_list(r.warnings);
  out["parameter_notes"] = str_list(r.parameter_notes);
  out["cost_before"] = r.cost_before;
  out["cost_after"] = r.cost_after;
  out["degrees_of_freedom"] = r.degrees_of_freedom;
  out["stop"] = stop_name(r.stop);
  out["stopped"] = to_str(r.stopped);
  out["before"] = run_of(r.before);
  out["after"] = run_of(r.after);
  return out;
}

py::dict calibration_dict(const engine::Deck& deck, const std::string& obs, const engine::CalibrationRequest& request,
                          const engine::CalibrationResult& r) {
  py::dict out = calibration_fields(r, calibration_heading(deck, obs, request));
  std::string text, error;
  std::vector<std::string> notes;
  // The && keeps calibrated_deck from being called when no fit was made; `text` and `notes` then
  // stay empty. The deck is given only the file name of the measured data: "data/river.obs" is
  // passed as "river.obs".
  const bool written = r.ok() && engine::calibrated_deck(deck, r, std::filesystem::path(obs).filename().string(), text,
                                                         notes, error);
  out["calibrated_deck"] = written ? py::object(to_str(text)) : py::none();
  out["calibrated_notes"] = str_list(notes);
  // Two different reasons can leave "calibrated_deck" None, and this entry tells them apart.
  // Either there was no fit, and the result's message explains it, or there was one and `error`
  // holds why the deck could not be written.
  out["calibrated_error"] = to_str(r.ok() ? error : "no fit was made: " + r.message);
  out["path"] = deck.path();
  return out;
}

using Ranges = std::map<std::string, std::pair<double, double>>;
using Weights = std::vector<std::tuple<std::string, int, double>>;

py::dict calibrate(const DeckHandle& handle, const std::vector<std::string>& codes, const Ranges& ranges,
                   const std::vector<int>& records, const Weights& weights, const std::string& method,
                   std::uint64_t seed, int jobs, const std::string& obs_given) {
  // The steps run from cheap to costly: first the arguments, then the name of the measured file,
  // then one run of the deck, then reading the measurements, and only then the fit with its many
  // runs. Each step raises before the next one starts.
  engine::CalibrationRequest request = calibration_request(codes, ranges, records, weights, method, seed, jobs);
  const engine::Deck deck = handle.deck();
  // This is the same rule read_measured uses, applied here because the resolved name is also
  // needed for the heading and for the calibrated deck. As it is not empty from here on,
  // read_measured takes it as given and does not look in the deck again.
  const std::string obs = obs_given.empty() ? engine::measured_data_path(deck.path(), deck.text()) : obs_given;
  if (obs.empty()) raise_argument_error("obs: the deck names no measured-data file after HALT: give one with obs=FILE");
  engine::RunResult base;
  {
    py::gil_scoped_release unlocked;
    base = engine::run(deck, {});
  }
  // One plain run of the deck shows whether it works at all before parameters are varied. Its
  // result is used only for this test and is not handed to the fit.
  if (!base.ok) raise_error("the deck does not run without errors: " + engine::first_message(base));
  auto data = std::make_unique<graphics::MeasuredData>();
  std::string error;
  if (!read_measured(deck, obs, *data, error)) raise_deck_error(error, py::list());
  engine::CalibrationResult result;
  std::atomic<bool> cancel{false};
  request.progress.cancel = &cancel;
  // The work captures its inputs and `result` by reference and must not touch Python objects,
  // since it runs without the interpreter lock. The engine watches `cancel` through the pointer
  // set just above, so flag, data and request all have to live until this call is over.
  run_interruptibly([&] { result = engine::calibrate(deck, *data, request); }, cancel);
  raise_unless_ok(result);
  return calibration_dict(deck, obs, request, result);
}

// Every unit's measured data: a deck's must read, a reach without a survey of its own has none.
std::vector<std::unique_ptr<graphics::MeasuredData>> study_data(const engine::Study& study) {
  // The result has exactly one entry for each unit, in the order of study.units(), and a null
  // entry where a unit has no measurements. Later code pairs the two by index, so a unit must
  // never be skipped without pushing something.
  std::vector<std::unique_ptr<graphics::MeasuredData>> data;
  for (const engine::StudyUnit& u : study.units()) {
    const bool given = !u.measured_path.empty() && std::filesystem::is_regular_file(u.measured_path);
    // From here on a missing file is an error, as only units with reach below zero, the decks, get
    // past this test. The emplace_back() without arguments adds the null entry that keeps the
    // positions aligned.
    if (!given && u.reach >= 0) {
      data.emplace_back();
      continue;
    }
    if (!given) {
      // The two messages separate a deck that names no file from one whose named file is not
      // there. The first also shows the form in which a file can be given for this deck.
      raise_argument_error(u.measured_path.empty() ? "obs: the deck " + u.name +
                                                         " names no measured-data file after HALT: give {'" + u.name +
                                                         "': FILE}"
                                                   : "cannot read the measured-data file " + u.measured_path + " of " +
                                                         u.name);
    }
    auto d = std::make_unique<graphics::MeasuredData>();
    std::string error;
    if (!read_measured(u.deck, u.measured_path, *d, error)) raise_deck_error(u.name + ": " + error, py::list());
    data.push_back(std::move(d));
  }
  return data;
}

engine::CalibrationHeading study_heading(const engine::Study& study, const std::vector<const graphics::MeasuredData*>& data,
                                          const engine::CalibrationRequest& request) {
  engine::CalibrationHeading heading;
  for (const engine::StudyMember& m : study.members()) heading.deck += (heading.deck.empty() ? "" : ", ") + m.path;
  for (int u = 0; u < study.size(); ++u) {
    const engine::StudyUnit& unit = study.unit(u);
    // `data` is read at the unit's own index. Where its entry is null the source is listed with an
    // empty measured path, even if the unit names one, so the heading mentions only files that
    // were really used.
    heading.sources.push_back({unit.name, unit.deck_path, data[static_cast<std::size_t>(u)] ? unit.measured_path : ""});
  }
  heading.method = request.method;
  heading.seed = request.seed;
  heading.jobs = request.jobs;
  for (int r = 0; r <= graphics::kPlotRecords; ++r) {
    heading.labels[static_cast<std::size_t>(r)] = std::string(graphics::plot_record_row(r).caption);
  }
  return heading;
}

// Each unit's calibrated deck as its file holds it (a reach's own cards, not those the
// network runs), with the fitted changes that act in it: {unit: text}, and {unit: why not}.
void study_calibrated_decks(const engine::Study& study, const engine::CalibrationResult& r, py::dict& out) {
  py::dict decks, refused, notes;
  // The test of r.ok() sits in the loop condition, so without a fit no unit is visited. The three
  // dictionaries are still stored below, empty, and Python can rely on the keys being there.
  for (int u = 0; r.ok() && u < study.size(); ++u) {
    const engine::StudyUnit& unit = study.unit(u);
    std::string error, text;
    std::vector<std::string> own;
    // The deck is read again from its file instead of taken from unit.deck. `error` is fresh for
    // each unit and is filled either by this read or by calibrated_deck, so the refusal recorded
    // below always belongs to this unit.
    const std::optional<engine::Deck> deck = engine::Deck::read(unit.deck_path, error);
    const std::string data = std::filesystem::path(unit.measured_path).filename().string();
    // r.units must run parallel to the study's units, because the same index picks both. A unit
    // ends up either in `decks` and `notes` or in `refused`, and one unit's refusal does not stop
    // the others.
    if (deck && engine::calibrated_deck(*deck, engine::fitted_in(r, r.units[static_cast<std::size_t>(u)]), data, text,
                                        own, error)) {
      decks[to_str(unit.name)] = py::make_tuple(to_str(text), unit.deck_path);
      notes[to_str(unit.name)] = str_list(own);
    } else {
      refused[to_str(unit.name)] = to_str(error);
    }
  }
  out["calibrated_decks"] = decks;
  out["calibrated_refused"] = refused;
  out["calibrated_unit_notes"] = notes;
}

py::dict study_calibrate(const StudyHandle& handle, const std::vector<std::string>& codes, const Ranges& ranges,
                         const std::vector<int>& records, const Weights& weights, const std::string& method,
                         std::uint64_t seed, int jobs) {
  engine::CalibrationRequest request = calibration_request(codes, ranges, records, weights, method, seed, jobs);
  const engine::Study& study = *handle.study;
  const std::vector<std::unique_ptr<graphics::MeasuredData>> data = study_data(study);
  // These are borrowed pointers, null where a unit has no measurements. `data` keeps the ownership
  // and has to outlive both the fit and study_heading, which reads the pointers again afterwards.
  std::vector<const graphics::MeasuredData*> by_unit;
  for (const auto& d : data) by_unit.push_back(d.get());
  const std::vector<engine::CalibrationMember> members = engine::calibration_members(study, by_unit);
  engine::CalibrationResult result;
  std::atomic<bool> cancel{false};
  request.progress.cancel = &cancel;
  run_interruptibly([&] { result = engine::calibrate(members, request); }, cancel);
  raise_unless_ok(result);
  py::dict out = calibration_fields(result, study_heading(study, by_unit, request));
  study_calibrated_decks(study, result, out);
  return out;
}

// ---- allocation -----------------------------------------------------------------------------

py::tuple binding_of(const engine::BindingPoint& b) {
  return py::make_tuple(to_str(b.deck), to_str(b.reach), b.junction, b.mile, b.do_value, b.standard, b.binds);
}

// Every deck of a study allocated, as the file --out-dir writes (the deck's own file with the
// allocated concentrations), or None for a deck no allocated load is in.
py::list allocated_decks(const engine::AllocationResult& r) {
  py::list out;
  for (const engine::AllocationResult::AllocatedDeck& d : r.decks) {
    std::string error;
    // An unchanged deck is not read from disk at all. For a changed one the text is also None when
    // its file cannot be read again; because `changed` is passed on as the last item, Python can
    // tell that case from a deck without allocated loads.
    const std::optional<engine::Deck> file = d.changed ? engine::Deck::read(d.path, error) : std::nullopt;
    py::object text = file ? py::object(to_str(engine::allocated_file_text(file->text(), d.text))) : py::none();
    out.append(py::make_tuple(to_str(d.deck), to_str(d.reach), d.path, text, d.changed));
  }
  return out;
}

const char* limit_name(engine::FactorLimit l) {
  return l == engine::FactorLimit::fails_at_minimum   ? "fails_at_minimum"
         : l == engine::FactorLimit::holds_at_maximum ? "holds_at_maximum"
                                                      : "none";
}

py::object probability_of(const engine::AllocationResult& r, const engine::AllocationRequest& request) {
  // None means the allocation was not held to a probability. Otherwise the request must have
  // carried a criterion, since its distributions are read through request.probability below to
  // name the parameters.
  if (!r.probability) return py::none();
  const engine::ProbabilityOutcome& o = *r.probability;
  py::dict out;
  out["probability"] = o.probability;
  out["method"] = method_name(o.method);
  out["samples"] = o.samples;
  out["seed"] = o.seed;
  out["allowed_failing"] = o.allowed_failing;
  out["estimate"] = o.estimate;
  out["failing"] = o.failing;
  out["standard_error"] = o.standard_error;
  out["factor_low"] = o.factor_low;
  out["factor_high"] = o.factor_high;
  out["probability_low"] = o.probability_low;
  out["probability_high"] = o.probability_high;
  py::list codes;
  for (const engine::UncertainParameter& p : request.probability->distributions.parameters) codes.append(p.code);
  out["parameters"] = codes;
  out["samples_drawn"] = o.samples_drawn.values;
  out["sample_factors"] = o.sample_factors;
  out["margin_mean"] = o.margin_mean;
  out["margin_sd"] = o.margin_sd;
  out["derivatives"] = o.derivatives;
  return out;
}

py::dict allocation_dict(const engine::AllocationResult& r, const engine::AllocationRequest& request) {
  py::dict out;
  put_status(out, r);
  out["csv"] = to_str(engine::allocation_csv(r));
  out["load_table_csv"] = to_str(engine::load_table_csv(r));
  // Only a successful allocation gets a report, made of the allocation text followed by the load
  // table. For other results the key holds an empty string instead of being absent, while the two
  // CSV texts are made in either case.
  out["report"] = r.ok() ? to_str(engine::allocation_report(r, request) + engine::load_table_report(r)) : to_str("");
  out["limit"] = limit_name(r.limit);
  out["groups"] = str_list(r.groups);
  py::list factors;
  for (const engine::LoadFactor& f : r.factors) {
    factors.append(py::make_tuple(to_str(f.load), f.own_factor, f.factor, f.factor_with_mos, binding_of(f.binding),
                                  f.runs, to_str(f.stopped)));
  }
  out["factors"] = factors;
  out["common_fraction"] = r.common_fraction;
  out["combined_runs"] = r.combined_runs;
  out["combined_stopped"] = to_str(r.combined_stopped);
  out["binding_before"] = binding_of(r.binding_before);
  out["binding"] = binding_of(r.binding);
  out["binding_with_mos"] = binding_of(r.binding_with_mos);
  py::list deck_bindings;
  for (const engine::BindingPoint& b : r.deck_bindings) deck_bindings.append(binding_of(b));
  out["deck_bindings"] = deck_bindings;
  out["decks"] = allocated_decks(r);
  out["probability"] = probability_of(r, request);
  out["deck_text"] = to_str(r.deck_text);
  out["path"] = r.path;
  out["before"] = run_of(r.before);
  out["allocated"] = run_of(r.allocated);
  return out;
}

// The criterion of an allocation held to a probability under the distributions of `spec`.
engine::ProbabilityCriterion criterion_of(const std::string& spec, double probability, std::size_t runs,
                                          std::uint64_t seed, const std::string& method) {
  engine::ProbabilityCriterion c;
  c.distributions = distributions_from(spec);
  // Only the file name is kept for display, without its directories. The full `spec` has already
  // served to read the distributions on the line above.
  c.distributions_name = std::filesystem::path(spec).filename().string();
  c.probability = probability;
  c.runs = runs;
  c.seed = seed;
  c.method = method_of(method);
  return c;
}

// The standards: one value for the whole river, or the DO standards of the measured data.
void set_standards(engine::AllocationRequest& request, const std::optional<double>& standard,
                   const graphics::MeasuredData& data) {
  // This tests whether a value was given, not whether it is nonzero, so a standard of 0.0 still
  // counts as given. A given value replaces the standards of the measured data altogether, and
  // `data` is then not looked at.
  if (standard) {
    request.standards = {engine::whole_river_standard(graphics::record::dissolved_oxygen, *standard)};
    return;
  }
  request.standards = engine::standards_of(data);
  // Standards for other records stay in the request, but at least one must be for dissolved
  // oxygen. The function returns at the first such standard. A list that is empty or holds only
  // other records runs on to the error.
  for (const engine::Standard& s : request.standards) {
    if (s.record == graphics::record::dissolved_oxygen) return;
  }
  raise_argument_error("standard: the measured data give no DO standard (STD 05 card): give standard=MG_L");
}

engine::AllocationRule rule_of(const std::string& name) {
  // The names are compared with the engine's own rule_name, so their spelling is kept in one
  // place. A new rule has to be added to this list, and to the message below, before Python can
  // ask for it.
  for (engine::AllocationRule r : {engine::AllocationRule::equal, engine::AllocationRule::each,
                                   engine::AllocationRule::concentration, engine::AllocationRule::removal}) {
    if (name == engine::rule_name(r)) return r;
  }
  raise_argument_error("rule must be 'equal', 'each', 'concentration' or 'removal', not '" + name + "'");
}

// The request of the package's checked options: loads, groups, rule, raw [(load, group, mg/L)],
// mos, min_factor, max_factor, jobs, and with a probability spec, probability, runs, seed, method.
engine::AllocationRequest allocation_request(const py::dict& o) {
  // The options are read from a Python dictionary, so this must run with the interpreter lock
  // held, before the allocation starts. A missing key raises KeyError, and a value of the wrong
  // type fails in its cast.
  engine::AllocationRequest q;
  q.loads = o["loads"].cast<std::vector<std::string>>();
  q.groups = o["groups"].cast<std::vector<std::string>>();
  q.rule = rule_of(o["rule"].cast<std::string>());
  for (const auto& [load, group, mg_l] : o["raw"].cast<std::vector<std::tuple<std::string, std::string, double>>>()) {
    q.raw.push_back({load, group, mg_l});
  }
  q.mos_percent = o["mos"].cast<double>();
  q.min_factor = o["min_factor"].cast<double>();
  q.max_factor = o["max_factor"].cast<double>();
  q.jobs = o["jobs"].cast<int>();
  // With "probability" None, the keys spec, runs, seed and method are not looked up and may be
  // absent. Otherwise all four are needed, and a distributions file that does not read raises from
  // here.
  if (!o["probability"].is_none()) {
    q.probability = criterion_of(o["spec"].cast<std::string>(), o["probability"].cast<double>(),
                                 o["runs"].cast<std::size_t>(), o["seed"].cast<std::uint64_t>(),
                                 o["method"].cast<std::string>());
  }
  return q;
}

template <typename Allocation>
py::dict allocated(engine::AllocationRequest& request, Allocation allocation) {
  engine::AllocationResult result;
  std::atomic<bool> cancel{false};
  // The request keeps a pointer to a flag on this stack frame, so it is good only while this call
  // lasts. The template lets a deck and a study share the handling of interrupts, errors and the
  // result, while the caller supplies just the engine call.
  request.progress.cancel = &cancel;
  run_interruptibly([&] { result = allocation(request); }, cancel);
  raise_unless_ok(result);
  return allocation_dict(result, request);
}

py::dict allocate(const DeckHandle& handle, const py::dict& options, std::optional<double> standard,
                  const std::string& obs) {
  const engine::Deck deck = handle.deck();
  engine::AllocationRequest request = allocation_request(options);
  auto data = std::make_shared<graphics::MeasuredData>();
  std::string error;
  const bool read = read_measured(deck, obs, *data, error);
  // Without a standard of its own the allocation needs the file's; with one, the file only
  // adds its stations to the graph, so a default file that does not read is passed over.
  if (!read && (!standard || !obs.empty())) raise_deck_error(error, py::list());
  // The data are attached only when the read succeeded, and the request shares their ownership. If
  // the deck names no file, the read also counts as a success and an empty set is attached;
  // without a given standard, set_standards then raises its error.
  if (read) request.measured = data;
  // After a failed read this point is reached only with a standard given, and set_standards then
  // does not consult `data`.
  set_standards(request, standard, *data);
  return allocated(request, [&](const engine::AllocationRequest& q) { return engine::allocate(deck, q); });
}

// A study's allocation: every unit held to the standards of its own measured data, or all of
// them to `standard`; a unit without measured data is unconstrained.
py::dict study_allocate(const StudyHandle& handle, const py::dict& options, std::optional<double> standard) {
  const engine::Study& study = *handle.study;
  engine::AllocationRequest request = allocation_request(options);
  // A common standard is stored once in the request, and the lists for the units below then stay
  // empty. Without it the request's list is left empty and each unit brings its own.
  if (standard) request.standards = {engine::whole_river_standard(graphics::record::dissolved_oxygen, *standard)};
  std::vector<std::vector<engine::Standard>> standards;
  std::vector<std::shared_ptr<const graphics::MeasuredData>> measured;
  for (const engine::StudyUnit& u : study.units()) {
    std::shared_ptr<graphics::MeasuredData> data;
    if (!u.measured_path.empty()) {
      data = std::make_shared<graphics::MeasuredData>();
      std::string error;
      if (!read_measured(u.deck, u.measured_path, *data, error)) {
        if (!standard) raise_deck_error(error, py::list());
        // With a common standard an unreadable file is no reason to stop. The reset makes the unit
        // look like one without measurements, so nothing from the failed read goes further.
        data.reset();
      }
    }
    standards.push_back(standard || !data ? std::vector<engine::Standard>{} : engine::standards_of(*data));
    // Both lists grow by one entry for every unit, an empty list or a null pointer included,
    // because the engine receives them beside the study and has only the position to match them
    // by.
    measured.push_back(data);
  }
  return allocated(request, [&](const engine::AllocationRequest& q) {
    return engine::allocate(study, standards, measured, q);
  });
}

// ---- uncertainty ----------------------------------------------------------------------------

py::tuple summary_of(const engine::DistributionSummary& s) {
  // The quantiles are copied into a vector and so arrive in Python as a list. Their positions
  // follow the "quantile_levels" entry that uncertainty_dict adds to the same result.
  return py::make_tuple(s.mean, s.sd, py::cast(std::vector<double>(s.quantile.begin(), s.quantile.end())));
}

// The command line's CSV names against the package's, for the tables' columns and quantities.
py::dict package_names() {
  py::dict out;
  for (const auto& [cli, name] : engine::package_names()) out[to_str(cli)] = to_str(name);
  return out;
}

py::list quantities_of(const engine::UncertaintyResult& r) {
  const py::dict names = package_names();
  py::list out;
  for (const engine::QuantityStatistics& q : r.quantities) {
    py::list cells;
    for (const engine::CellSummary& c : q.cells) {
      cells.append(py::make_tuple(c.count, c.mean, c.sd, std::vector<double>(c.quantile.begin(), c.quantile.end()),
                                  c.below));
    }
    py::object name = to_str(q.name);
    // A quantity without an entry in the table keeps the name the engine gave it. The table is
    // built once, ahead of the loop, instead of for each quantity.
    if (names.contains(name)) name = names[name];
    out.append(py::make_tuple(q.unit_index, q.record, name, to_str(q.unit), q.modelled, q.base, cells));
  }
  return out;
}

py::list effects_of(const engine::UncertaintyResult& r, const engine::ParameterDistributions& d) {
  py::list out;
  for (const engine::ParameterEffect& e : r.effects) {
    // An effect holds only the index of its parameter, so `d` must be the very distributions the
    // analysis ran with. Another set, or the same one in a different order, would attach the
    // effects to the wrong codes. uncertainty_of ensures this by passing the request's own.
    out.append(py::make_tuple(d.parameters[e.parameter].code, e.rank_correlation, e.partial_rank_correlation,
                              e.variance_share, e.derivative));
  }
  return out;
}

py::dict uncertainty_dict(const engine::UncertaintyResult& r, const engine::ParameterDistributions& d) {
  py::dict out;
  put_status(out, r);
  out["csv"] = to_str(engine::statistics_csv(r));
  out["samples_csv"] = to_str(engine::samples_csv(r, d));
  out["report"] = to_str(engine::summary_text(r, d));
  out["method"] = method_name(r.method);
  out["seed"] = r.seed;
  out["runs_requested"] = r.runs_requested;
  out["exact_quantiles"] = r.exact_quantiles;
  out["quantities"] = quantities_of(r);
  out["has_do"] = r.has_do;
  out["fixed_do_junctions"] = r.fixed_do_junctions;
  out["do_minimum"] = summary_of(r.do_minimum);
  py::list standards;
  for (const engine::StandardOutcome& s : r.standards) {
    standards.append(py::make_tuple(s.unit_index, s.standard.record, s.standard.value, s.standard.km_upper,
                                    s.standard.km_lower, s.probability));
  }
  out["standards"] = standards;
  out["effects"] = effects_of(r, d);
  // The levels go along with the result so that Python does not need its own copy of the list.
  // They name the positions of each quantile list in the quantities and in "do_minimum".
  out["quantile_levels"] = std::vector<double>(engine::kQuantileLevels.begin(), engine::kQuantileLevels.end());
  out["base"] = run_of(r.base);
  py::list bases;
  for (const engine::RunResult& b : r.unit_bases) bases.append(run_of(b));
  out["unit_bases"] = bases;
  out["unit_names"] = str_list(r.unit_names);
  out["unit_decks"] = str_list(r.unit_decks);
  out["unit_reaches"] = str_list(r.unit_reaches);
  out["deck_column"] = r.deck_column;
  out["reach_column"] = r.reach_column;
  out["unit_fixed_do"] = r.unit_fixed_do;
  return out;
}

engine::UncertaintyRequest uncertainty_request(const std::string& spec, const std::string& method, std::size_t runs,
                                               std::uint64_t seed, int jobs, int record, std::size_t memory_mib) {
  engine::UncertaintyRequest request;
  request.distributions = distributions_from(spec);
  request.method = method_of(method);
  request.runs = runs;
  request.seed = seed;
  request.jobs = jobs;
  request.extra_record = record;
  // Python gives the budget in MiB and the engine takes bytes. Shifting by 20 multiplies by
  // 1048576, so 512 becomes 536870912.
  request.memory_budget = memory_mib << 20;
  return request;
}

template <typename Model>
py::dict uncertainty_of(const Model& model, const engine::UncertaintyRequest& request) {
  engine::UncertaintyResult result;
  std::atomic<bool> cancel{false};
  // `model` is a deck or a study, and its type selects the engine's overload. The request is const
  // here, so the cancel flag goes in as a separate argument instead of through the request, as
  // calibration and allocation do it.
  run_interruptibly([&] { result = engine::analyse_uncertainty(model, request, {nullptr, &cancel}); }, cancel);
  raise_unless_ok(result);
  return uncertainty_dict(result, request.distributions);
}

py::dict uncertainty(const DeckHandle& handle, const std::string& spec, const std::string& method, std::size_t runs,
                     std::uint64_t seed, int jobs, const std::string& obs, int record, std::size_t memory_mib) {
  const engine::Deck deck = handle.deck();
  // The distributions are read before the measured data, so an error in the specification is
  // reported first.
  engine::UncertaintyRequest request = uncertainty_request(spec, method, runs, seed, jobs, record, memory_mib);
  auto data = std::make_unique<graphics::MeasuredData>();
  std::string error;
  // The deck's own file, if it does not read, leaves the analysis without standards, as the
  // command line does; one named by obs= must read.
  if (!read_measured(deck, obs, *data, error) && !obs.empty()) raise_deck_error(error, py::list());
  request.standards = engine::standards_of(*data);
  return uncertainty_of(deck, request);
}

// Every unit's standards from its own measured data; a file given by NAME=FILE must read.
std::vector<std::vector<engine::Standard>> unit_standards(const engine::Study& study,
                                                          const std::vector<std::string>& given) {
  std::vector<std::vector<engine::Standard>> out;
  for (const engine::StudyUnit& u : study.units()) {
    auto data = std::make_unique<graphics::MeasuredData>();
    std::string error;
    // A unit without a path counts as read, and the || then skips the reader. Without that test
    // read_measured would take the empty path as a request to look in the deck.
    const bool read = u.measured_path.empty() || read_measured(u.deck, u.measured_path, *data, error);
    // A file counts as given when its path equals one of the `given` strings exactly, so both have
    // to be spelled the same way. A file that only the deck names may fail to read, and its unit
    // is then left without standards.
    if (!read && std::find(given.begin(), given.end(), u.measured_path) != given.end()) raise_deck_error(error, py::list());
    // Every unit adds one list, empty if it has no file or the file did not read, so positions in
    // the result match study.units().
    out.push_back(read && !u.measured_path.empty() ? engine::standards_of(*data) : std::vector<engine::Standard>{});
  }
  return out;
}

py::dict study_uncertainty(const StudyHandle& handle, const std::string& spec, const std::string& method,
                           std::size_t runs, std::uint64_t seed, int jobs, const std::vector<std::string>& obs_given,
                           int record, std::size_t memory_mib) {
  engine::UncertaintyRequest request = uncertainty_request(spec, method, runs, seed, jobs, record, memory_mib);
  request.unit_standards = unit_standards(*handle.study, obs_given);
  return uncertainty_of(*handle.study, request);
}

}  // namespace

void bind_analyses(py::module_& m) {
  m.def("package_names", &package_names);
  m.def("check_analysis", &check_analysis, py::arg("deck"), py::arg("measured"), py::arg("distributions"),
        py::arg("with_measured") = true);
  // Registering the class is what allows load_study to turn a StudyHandle into a Python object;
  // the cast would fail at call time otherwise. No constructor is bound, so Python gets a study
  // only through load_study and its checks.
  py::class_<StudyHandle>(m, "Study", "Decks and networks of one river, read and checked.")
      .def_property_readonly("units", [](const StudyHandle& h) {
        std::vector<std::string> names;
        for (const engine::StudyUnit& u : h.study->units()) names.push_back(u.name);
        return names;
      })
      .def_property_readonly("files", [](const StudyHandle& h) {
        // Every file the study read: its members, the decks of their reaches, their measured data.
        std::vector<std::string> files;
        // Empty paths and repeats are dropped and the order of first appearance is kept. When two
        // reaches share one deck file, it is listed once, at the place where the first of them
        // named it.
        const auto add = [&files](const std::string& f) {
          if (!f.empty() && std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
        };
        for (const engine::StudyMember& member : h.study->members()) add(member.path);
        for (const engine::StudyUnit& u : h.study->units()) {
          add(u.deck_path);
          add(u.measured_path);
        }
        return files;
      });
  m.def("load_study", &load_study, py::arg("paths"), py::arg("measured_of"), py::arg("distributions"));
  m.def("study_uncertainty", &study_uncertainty, py::arg("study"), py::arg("spec"), py::arg("method"), py::arg("runs"),
        py::arg("seed"), py::arg("jobs"), py::arg("obs"), py::arg("record"), py::arg("memory_mib"));
  // The names given with py::arg are the keywords Python may call with, and they must follow the
  // order of the C++ parameters. Apart from with_measured in check_analysis no argument has a
  // default, so the calling package has to pass every one.
  m.def("calibrate", &calibrate, py::arg("deck"), py::arg("codes"), py::arg("ranges"), py::arg("records"),
        py::arg("weights"), py::arg("method"), py::arg("seed"), py::arg("jobs"), py::arg("obs"));
  m.def("study_calibrate", &study_calibrate, py::arg("study"), py::arg("codes"), py::arg("ranges"), py::arg("records"),
        py::arg("weights"), py::arg("method"), py::arg("seed"), py::arg("jobs"));
  m.def("allocate", &allocate, py::arg("deck"), py::arg("options"), py::arg("standard"), py::arg("obs"));
  m.def("study_allocate", &study_allocate, py::arg("study"), py::arg("options"), py::arg("standard"));
  m.def("uncertainty", &uncertainty, py::arg("deck"), py::arg("spec"), py::arg("method"), py::arg("runs"),
        py::arg("seed"), py::arg("jobs"), py::arg("obs"), py::arg("record"), py::arg("memory_mib"));
}

}  // namespace halveron::python
