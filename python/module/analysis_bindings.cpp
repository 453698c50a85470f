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
#include "graphics/plot_records.h"
#include "records/record.h"
#include "text.h"

namespace halveron::python {

namespace {

[[noreturn]] void raise_value_error(const std::string& message) {
  PyErr_SetObject(PyExc_ValueError, to_str(message).ptr());
  throw py::error_already_set();
}

// What a bad request is in Python: a wrong argument (ValueError); anything else is the
// analysis' own failure (halveron.Error), and a caller's interrupt was already raised.
void raise_unless_ok(const engine::AnalysisResult& r) {
  if (r.status == engine::AnalysisStatus::bad_request) raise_value_error(r.message);
  if (r.status == engine::AnalysisStatus::deck_fails || r.status == engine::AnalysisStatus::input_errors) {
    raise_error(r.message);
  }
}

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

py::object run_of(engine::RunResult run) {
  return py::cast(RunRecord{std::make_shared<engine::RunResult>(std::move(run)), false});
}

// The measured data of an analysis: `obs` when given, else the file the deck names after
// HALT. False, with the reader's messages, when that file is there but does not read.
bool read_measured(const engine::Deck& deck, const std::string& obs, graphics::MeasuredData& data,
                   std::string& error) {
  const std::string path = obs.empty() ? engine::measured_data_path(deck.path(), deck.text()) : obs;
  if (path.empty()) return true;
  model::CollectingSink messages;
  graphics::ObsSource source;
  source.overlay_file = path;
  source.window = &messages;
  int nerror = 0;
  graphics::read_observations(data, source, nerror);
  if (nerror == 0) return true;
  error = "the measured-data file " + path + " cannot be read:\n" + messages.text();
  if (error.back() == '\n') error.pop_back();
  return false;
}

// (what could not be read or "", [(file, line, column, severity, message, card), ...]) of the
// deck with the measured data and distributions the analysis reads.
py::tuple check_analysis(const DeckHandle& deck, const std::string& measured, const std::string& distributions) {
  engine::AnalysisInputs inputs;
  inputs.deck_path = deck.deck().path();
  inputs.deck_text = deck.deck().text();
  inputs.measured = measured;
  inputs.distributions = distributions;
  engine::InputCheck check;
  {
    py::gil_scoped_release unlocked;
    check = engine::check_analysis_inputs(inputs);
  }
  py::list findings;
  for (const engine::Finding& f : check.findings) {
    findings.append(py::make_tuple(to_str(f.file), f.line, f.column,
                                   f.severity == engine::Severity::error ? "error" : "warning", to_str(f.message),
                                   to_str(f.card)));
  }
  return py::make_tuple(to_str(check.error), findings);
}

// ---- calibration ----------------------------------------------------------------------------

const char* stop_name(engine::FitStop s) {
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

py::tuple metrics_of(const engine::FitMetrics& m) { return py::make_tuple(m.count, m.rmse, m.bias, m.nse, m.kge); }

py::list fitted_of(const engine::CalibrationResult& r) {
  py::list out;
  for (const engine::FittedParameter& p : r.parameters) {
    const engine::ParameterStatistics& s = p.statistics;
    out.append(py::make_tuple(p.code, p.lower, p.upper, p.initial, p.fitted, s.standard_error, s.lower95, s.upper95,
                              s.no_effect, s.identifiable, bound_name(s.at_bound)));
  }
  return out;
}

py::list observations_of(const engine::CalibrationResult& r) {
  py::list out;
  for (const engine::Observation& o : r.observations) {
    out.append(py::make_tuple(o.record, o.station, to_str(o.label), o.mile, o.measured, o.minimum, o.maximum, o.spread,
                              o.weight, o.junction, o.fraction));
  }
  return out;
}

engine::CalibrationRequest calibration_request(const std::vector<std::string>& codes,
                                               const std::map<std::string, std::pair<double, double>>& ranges,
                                               const std::vector<int>& records, const std::map<int, double>& weights,
                                               const std::string& method, std::uint64_t seed, int jobs) {
  engine::CalibrationRequest request;
  for (const std::string& code : codes) {
    engine::FitParameter p;
    if (!engine::default_range(code, p)) raise_value_error("fit: unknown parameter code '" + code + "'");
    if (const auto r = ranges.find(code); r != ranges.end()) {
      p.lower = r->second.first;
      p.upper = r->second.second;
    }
    request.parameters.push_back(p);
  }
  for (const auto& [code, range] : ranges) {
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
      raise_value_error("ranges: names '" + code + "', which fit does not");
    }
  }
  request.records = records;
  for (const auto& [record, weight] : weights) request.weights.push_back({record, weight});
  request.method = method == "global" ? engine::FitMethod::global : engine::FitMethod::local;
  request.seed = seed;
  request.jobs = jobs;
  std::string error;
  if (!engine::check_request(request, error)) raise_value_error(error);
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
  for (int r = 0; r <= graphics::kPlotRecords; ++r) {
    heading.labels[static_cast<std::size_t>(r)] = std::string(graphics::plot_record_row(r).caption);
  }
  return heading;
}

py::dict calibration_dict(const engine::Deck& deck, const std::string& obs, const engine::CalibrationRequest& request,
                          const engine::CalibrationResult& r) {
  py::dict out;
  put_status(out, r);
  out["csv"] = to_str(engine::calibration_csv(r));
  out["residuals_csv"] = to_str(engine::residuals_csv(r));
  out["report"] = to_str(engine::calibration_report(calibration_heading(deck, obs, request), r));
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
  std::string text, error;
  std::vector<std::string> notes;
  const bool written = r.ok() && engine::calibrated_deck(deck, r, std::filesystem::path(obs).filename().string(), text,
                                                         notes, error);
  out["calibrated_deck"] = written ? py::object(to_str(text)) : py::none();
  out["calibrated_notes"] = str_list(notes);
  out["calibrated_error"] = to_str(r.ok() ? error : "no fit was made: " + r.message);
  out["path"] = deck.path();
  out["before"] = run_of(r.before);
  out["after"] = run_of(r.after);
  return out;
}

py::dict calibrate(const DeckHandle& handle, const std::vector<std::string>& codes,
                   const std::map<std::string, std::pair<double, double>>& ranges, const std::vector<int>& records,
                   const std::map<int, double>& weights, const std::string& method, std::uint64_t seed, int jobs,
                   const std::string& obs_given) {
  engine::CalibrationRequest request = calibration_request(codes, ranges, records, weights, method, seed, jobs);
  const engine::Deck deck = handle.deck();
  const std::string obs = obs_given.empty() ? engine::measured_data_path(deck.path(), deck.text()) : obs_given;
  if (obs.empty()) raise_value_error("obs: the deck names no measured-data file after HALT: give one with obs=FILE");
  engine::RunResult base;
  {
    py::gil_scoped_release unlocked;
    base = engine::run(deck, {});
  }
  if (!base.ok) raise_error("the deck does not run without errors: " + engine::first_message(base));
  auto data = std::make_unique<graphics::MeasuredData>();
  std::string error;
  if (!read_measured(deck, obs, *data, error)) raise_error(error);
  engine::CalibrationResult result;
  std::atomic<bool> cancel{false};
  request.progress.cancel = &cancel;
  run_interruptibly([&] { result = engine::calibrate(deck, *data, request); }, cancel);
  raise_unless_ok(result);
  return calibration_dict(deck, obs, request, result);
}

// ---- allocation -----------------------------------------------------------------------------

const char* method_name(engine::UncertaintyMethod m) {
  return m == engine::UncertaintyMethod::lhs ? "lhs" : m == engine::UncertaintyMethod::random ? "random" : "foea";
}

engine::UncertaintyMethod method_of(const std::string& name) {
  return name == "lhs" ? engine::UncertaintyMethod::lhs
         : name == "random" ? engine::UncertaintyMethod::random
                            : engine::UncertaintyMethod::foea;
}

engine::ParameterDistributions distributions_from(const std::string& spec);

py::tuple binding_of(const engine::BindingPoint& b) {
  return py::make_tuple(b.junction, b.mile, b.do_value, b.standard, b.binds);
}

const char* limit_name(engine::FactorLimit l) {
  return l == engine::FactorLimit::fails_at_minimum   ? "fails_at_minimum"
         : l == engine::FactorLimit::holds_at_maximum ? "holds_at_maximum"
                                                      : "none";
}

py::dict allocation_dict(const engine::AllocationResult& r, const engine::AllocationRequest& request) {
  py::dict out;
  put_status(out, r);
  out["csv"] = to_str(engine::allocation_csv(r));
  out["report"] = r.ok() ? to_str(engine::allocation_report(r, request)) : to_str("");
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
  out["deck_text"] = to_str(r.deck_text);
  out["path"] = r.path;
  out["before"] = run_of(r.before);
  out["allocated"] = run_of(r.allocated);
  out["probability"] = py::none();
  if (r.probability) {
    const engine::ProbabilityOutcome& p = *r.probability;
    out["probability"] = py::make_tuple(p.probability, method_name(p.method), p.samples, p.seed, p.allowed_failing,
                                        p.estimate, p.failing, p.standard_error, p.factor_low, p.factor_high,
                                        p.probability_low, p.probability_high, p.sample_factors, p.margin_mean,
                                        p.margin_sd);
  }
  return out;
}

// The standards: one value for the whole river, or the DO standards of the measured data.
void set_standards(engine::AllocationRequest& request, const std::optional<double>& standard,
                   const graphics::MeasuredData& data) {
  if (standard) {
    request.standards = {engine::whole_river_standard(graphics::record::dissolved_oxygen, *standard)};
    return;
  }
  request.standards = engine::standards_of(data);
  for (const engine::Standard& s : request.standards) {
    if (s.record == graphics::record::dissolved_oxygen) return;
  }
  raise_value_error("standard: the measured data give no DO standard (STD 05 card): give standard=MG_L");
}

py::dict allocate(const DeckHandle& handle, const std::vector<std::string>& loads, const std::vector<std::string>& groups,
                  std::optional<double> standard, const std::string& obs, const std::string& rule, double mos,
                  double min_factor, double max_factor, int jobs, const std::string& spec,
                  std::optional<double> probability, std::size_t runs, std::uint64_t seed, const std::string& method) {
  const engine::Deck deck = handle.deck();
  engine::AllocationRequest request;
  request.loads = loads;
  request.groups = groups;
  request.rule = rule == "each" ? engine::AllocationRule::each : engine::AllocationRule::equal;
  request.mos_percent = mos;
  request.min_factor = min_factor;
  request.max_factor = max_factor;
  request.jobs = jobs;
  if (probability) {
    engine::ProbabilityCriterion c;
    c.distributions = distributions_from(spec);
    c.distributions_name = std::filesystem::path(spec).filename().string();
    c.probability = *probability;
    c.runs = runs;
    c.seed = seed;
    c.method = method_of(method);
    request.probability = std::move(c);
  }
  auto data = std::make_shared<graphics::MeasuredData>();
  std::string error;
  const bool read = read_measured(deck, obs, *data, error);
  // Without a standard of its own the allocation needs the file's; with one, the file only
  // adds its stations to the graph, so a default file that does not read is passed over.
  if (!read && (!standard || !obs.empty())) raise_error(error);
  if (read) request.measured = data;
  set_standards(request, standard, *data);
  engine::AllocationResult result;
  std::atomic<bool> cancel{false};
  request.progress.cancel = &cancel;
  run_interruptibly([&] { result = engine::allocate(deck, request); }, cancel);
  raise_unless_ok(result);
  return allocation_dict(result, request);
}

// ---- uncertainty ----------------------------------------------------------------------------

engine::ParameterDistributions distributions_from(const std::string& spec) {
  std::vector<std::string> errors;
  std::optional<engine::ParameterDistributions> d = engine::read_distributions(spec, errors);
  if (!d) {
    std::string message;
    for (const std::string& e : errors) message += (message.empty() ? "" : "\n") + e;
    raise_error(message);
  }
  return std::move(*d);
}

py::tuple summary_of(const engine::DistributionSummary& s) {
  return py::make_tuple(s.mean, s.sd, py::cast(std::vector<double>(s.quantile.begin(), s.quantile.end())));
}

py::list quantities_of(const engine::UncertaintyResult& r) {
  py::list out;
  for (const engine::QuantityStatistics& q : r.quantities) {
    py::list cells;
    for (const engine::CellSummary& c : q.cells) {
      cells.append(py::make_tuple(c.count, c.mean, c.sd, std::vector<double>(c.quantile.begin(), c.quantile.end()),
                                  c.below));
    }
    out.append(py::make_tuple(q.record, to_str(q.name), to_str(q.unit), q.modelled, q.base, cells));
  }
  return out;
}

py::list effects_of(const engine::UncertaintyResult& r, const engine::ParameterDistributions& d) {
  py::list out;
  for (const engine::ParameterEffect& e : r.effects) {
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
    standards.append(py::make_tuple(s.standard.record, s.standard.value, s.standard.km_upper, s.standard.km_lower,
                                    s.probability));
  }
  out["standards"] = standards;
  out["effects"] = effects_of(r, d);
  out["quantile_levels"] = std::vector<double>(engine::kQuantileLevels.begin(), engine::kQuantileLevels.end());
  out["base"] = run_of(r.base);
  return out;
}

py::dict uncertainty(const DeckHandle& handle, const std::string& spec, const std::string& method, std::size_t runs,
                     std::uint64_t seed, int jobs, const std::string& obs, int record, std::size_t memory_mib) {
  const engine::Deck deck = handle.deck();
  engine::UncertaintyRequest request;
  request.distributions = distributions_from(spec);
  request.method = method == "random" ? engine::UncertaintyMethod::random
                   : method == "foea" ? engine::UncertaintyMethod::foea
                                      : engine::UncertaintyMethod::lhs;
  request.runs = runs;
  request.seed = seed;
  request.jobs = jobs;
  request.extra_record = record;
  request.memory_budget = memory_mib << 20;
  auto data = std::make_unique<graphics::MeasuredData>();
  std::string error;
  // The deck's own file, if it does not read, leaves the analysis without standards, as the
  // command line does; one named by obs= must read.
  if (!read_measured(deck, obs, *data, error) && !obs.empty()) raise_error(error);
  request.standards = engine::standards_of(*data);
  engine::UncertaintyResult result;
  std::atomic<bool> cancel{false};
  run_interruptibly([&] { result = engine::analyse_uncertainty(deck, request, {nullptr, &cancel}); }, cancel);
  raise_unless_ok(result);
  return uncertainty_dict(result, request.distributions);
}

}  // namespace

void bind_analyses(py::module_& m) {
  m.def("check_analysis", &check_analysis, py::arg("deck"), py::arg("measured"), py::arg("distributions"));
  m.def("calibrate", &calibrate, py::arg("deck"), py::arg("codes"), py::arg("ranges"), py::arg("records"),
        py::arg("weights"), py::arg("method"), py::arg("seed"), py::arg("jobs"), py::arg("obs"));
  m.def("allocate", &allocate, py::arg("deck"), py::arg("loads"), py::arg("groups"), py::arg("standard"),
        py::arg("obs"), py::arg("rule"), py::arg("mos"), py::arg("min_factor"), py::arg("max_factor"), py::arg("jobs"),
        py::arg("spec"), py::arg("probability"), py::arg("runs"), py::arg("seed"), py::arg("method"));
  m.def("uncertainty", &uncertainty, py::arg("deck"), py::arg("spec"), py::arg("method"), py::arg("runs"),
        py::arg("seed"), py::arg("jobs"), py::arg("obs"), py::arg("record"), py::arg("memory_mib"));
}

}  // namespace halveron::python
