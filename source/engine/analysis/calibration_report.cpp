/*
 * Turns a finished calibration result and its heading into one plain-text report.
 * calibration_report writes the heading lines, then joins four blocks with a blank line before
 * each: goodness of fit, parameters, correlations and warnings. It closes with the run count and
 * the reason for stopping. The block builders return whole lines ending in a newline, and the
 * joining relies on that. Fitted values and statistics pass through cell, so missing or unbounded
 * ones still fill their columns. Nothing is stored between calls.
 */
#include "engine/analysis/calibration_report.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "model/sensitivity_codes.h"

namespace halveron::engine {

namespace {

// Text beyond 511 characters is cut, because vsnprintf stops at the buffer's size and still
// terminates it. Each argument must match its conversion exactly, so a std::string has to go in as
// c_str().
std::string format(const char* layout, ...) {
  char text[512];
  va_list args;
  va_start(args, layout);
  std::vsnprintf(text, sizeof text, layout, args);
  va_end(args);
  return text;
}

// A value in a column of `width`: n/a when it could not be had, inf when unbounded.
std::string cell(double v, int width, int decimals) {
  // NaN and infinity are caught first because printf would spell them its own way. The width is
  // only a minimum: 123456.5 at width 8 with 3 decimals takes 10 characters and pushes the rest of
  // the row to the right.
  if (std::isnan(v)) return format("%*s", width, "n/a");
  if (std::isinf(v)) return format("%*s", width, v > 0 ? "inf" : "-inf");
  return format("%*.*f", width, decimals, v);
}

std::string unit_of(const std::string& code) {
  const model::SensitivityCode* c = model::find_sensitivity_code(code);
  // A code that the table does not hold falls through to percent, the same as a known code that is
  // not in degrees.
  return c != nullptr && c->unit == model::SensitivityUnit::degrees ? "deg C" : "%";
}

std::string label(const CalibrationHeading& h, int record) {
  // The record is used as an index without a check, so it must lie between 0 and kPlotRecords.
  const std::string& l = h.labels[static_cast<std::size_t>(record)];
  return l.empty() ? "record " + std::to_string(record) : l;
}

std::string observations_line(const CalibrationHeading& h, const engine::CalibrationResult& r) {
  std::string line = format("Observations: %zu station means", r.observations.size());
  // The first quantity follows a colon and later ones a comma; with no quantities the line ends
  // after the number of station means.
  const char* separator = ": ";
  for (const engine::QuantityFit& q : r.quantities) {
    line += format("%s%d of record %d %s", separator, q.before.count, q.record, label(h, q.record).c_str());
    separator = ", ";
  }
  return line + "\n";
}

std::string metrics_cells(const engine::FitMetrics& m) {
  return cell(m.rmse, 10, 4) + cell(m.bias, 10, 4) + cell(m.nse, 8, 3) + cell(m.kge, 8, 3);
}

std::string quantity_row(const CalibrationHeading& h, const engine::QuantityFit& q) {
  return format("  %6d %-20.20s %3d", q.record, label(h, q.record).c_str(), q.before.count) + metrics_cells(q.before) +
         metrics_cells(q.after) + "\n";
}

// With several units, each unit's rows under its label, then the rows of all of them.
std::string goodness_of_fit(const CalibrationHeading& h, const engine::CalibrationResult& r) {
  std::string text = "Goodness of fit                     ------------- before -------------  ------------- after --------------\n";
  text += "  record quantity              n      RMSE      bias     NSE     KGE      RMSE      bias     NSE     KGE\n";
  // With one unit or none the overall rows are the whole table, so no unit label and no "all"
  // heading are printed.
  if (r.units.size() <= 1) {
    for (const engine::QuantityFit& q : r.quantities) text += quantity_row(h, q);
    return text;
  }
  for (std::size_t u = 0; u < r.units.size(); ++u) {
    // A unit without compared quantities would leave a label with nothing under it.
    if (r.units[u].quantities.empty()) continue;
    text += "  " + r.unit_label(static_cast<int>(u)) + "\n";
    for (const engine::QuantityFit& q : r.units[u].quantities) text += quantity_row(h, q);
  }
  text += "  all\n";
  for (const engine::QuantityFit& q : r.quantities) text += quantity_row(h, q);
  return text;
}

std::string range_text(const engine::FittedParameter& p) { return format("%g to %g", p.lower, p.upper); }

// The width of the column of codes: 8, or the longest qualified name.
int code_width(const engine::CalibrationResult& r) {
  std::size_t width = 8;
  // Both parameter tables take their width from here. A longest name of 12 characters gives 12,
  // and correlation then makes its columns 13 wide to keep a space between names.
  for (const engine::FittedParameter& p : r.parameters) width = std::max(width, p.name().size());
  return static_cast<int>(width);
}

std::string parameters(const engine::CalibrationResult& r) {
  const int w = code_width(r);
  std::string text = "Fitted parameters (change from the deck's values)\n";
  text += format("  %-*s unit      initial     fitted     stderr    lower95    upper95  range\n", w, "code");
  for (const engine::FittedParameter& p : r.parameters) {
    const engine::ParameterStatistics& s = p.statistics;
    text += format("  %-*s %-6s", w, p.name().c_str(), unit_of(p.code).c_str()) + cell(p.initial, 11, 3) +
            cell(p.fitted, 11, 3) + cell(s.standard_error, 11, 3) + cell(s.lower95, 11, 3) + cell(s.upper95, 11, 3) + "  " +
            range_text(p) + "\n";
  }
  for (const std::string& note : r.parameter_notes) text += "  note: " + note + "\n";
  text += format("  Degrees of freedom of the residuals: %d\n", r.degrees_of_freedom);
  return text;
}

std::string correlation(const engine::CalibrationResult& r) {
  const int w = code_width(r);
  const int column = std::max(9, w + 1);
  // The blank corner covers the two-space indent and the code column of the rows below, so the
  // names stand over their own columns.
  std::string text = "Correlation of the fitted parameters\n" + std::string(static_cast<std::size_t>(w + 2), ' ');
  for (const engine::FittedParameter& p : r.parameters) text += format("%*s", column, p.name().c_str());
  text += "\n";
  for (std::size_t j = 0; j < r.parameters.size(); ++j) {
    text += format("  %-*s", w, r.parameters[j].name().c_str());
    for (std::size_t k = 0; k < r.parameters.size(); ++k) {
      // The matrix may have fewer rows than there are parameters, as when no statistics were
      // computed; those rows print n/a instead of reading past its end.
      const double c = j < r.correlation.size() ? r.correlation[j][k] : std::nan("");
      text += cell(c, column, 3);
    }
    text += "\n";
  }
  return text;
}

std::string warnings(const engine::CalibrationResult& r) {
  if (r.warnings.empty()) return "Warnings: none\n";
  std::string text = "Warnings\n";
  for (const std::string& w : r.warnings) text += "  " + w + "\n";
  return text;
}

}  // namespace

std::string calibration_report(const CalibrationHeading& h, const engine::CalibrationResult& r) {
  const bool global = h.method == engine::FitMethod::global;
  std::string text;
  if (h.sources.empty()) {
    text = "Calibration of " + h.deck + " to the measured data in " + h.obs + "\n";
  } else {
    text = "Calibration of " + h.deck + " as one study, each to its own measured data\n";
    for (const CalibrationSource& s : h.sources) {
      text += "  " + s.unit + ": " + s.deck + (s.obs.empty() ? ", no measured data" : " against " + s.obs) + "\n";
    }
  }
  // The cast is needed because %llu expects unsigned long long, while std::uint64_t is a different
  // type on some platforms.
  text += global ? format("Method: global, a controlled random search (seed %llu), then Levenberg-Marquardt\n",
                          static_cast<unsigned long long>(h.seed))
                 : std::string("Method: local, Levenberg-Marquardt from the deck's values\n");
  text += observations_line(h, r);
  for (const std::string& note : r.notes) text += "  note: " + note + "\n";
  // The braces build all four texts before the loop starts, in the order in which they are
  // printed.
  for (const std::string& part : {goodness_of_fit(h, r), parameters(r), correlation(r), warnings(r)}) {
    text.append("\n").append(part);
  }
  text += "\n";
  const int workers = engine::worker_count(h.jobs, std::size_t(-1));
  text += format("Model runs: %zu (up to %d at a time)\n", r.runs_made, workers);
  text += "Stopped: " + r.stopped + "\n";
  return text;
}

}  // namespace halveron::engine
