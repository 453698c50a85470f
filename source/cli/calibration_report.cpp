/*
 * Builds the printed report of a calibration as a single string. calibration_report writes the
 * heading and method, then joins the sections made by the helpers, and ends with the model runs
 * and the reason for stopping. The helpers share no state and return finished lines. Table numbers
 * pass through `cell`, whose widths must agree with the headings typed out as text, so change the
 * two together.
 */
#include "cli/calibration_report.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "model/sensitivity_codes.h"

namespace halveron::cli {

namespace {

// Holds at most 511 characters; vsnprintf cuts the rest. Notes, warnings and file names of free
// length are therefore joined as strings instead of passing through here. Arguments are not
// converted, so a std::string needs c_str().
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
  // NaN and infinity are caught before the number format so that they print as fixed words,
  // right-aligned: a NaN in width 8 gives five spaces and n/a. The width is a minimum, and a
  // longer number pushes the later columns right.
  if (std::isnan(v)) return format("%*s", width, "n/a");
  if (std::isinf(v)) return format("%*s", width, v > 0 ? "inf" : "-inf");
  return format("%*.*f", width, decimals, v);
}

std::string unit_of(const std::string& code) {
  const model::SensitivityCode* c = model::find_sensitivity_code(code);
  // A code that is not found is shown in %, like each code whose unit is not degrees.
  return c != nullptr && c->unit == model::SensitivityUnit::degrees ? "deg C" : "%";
}

// `record` indexes the labels directly and must lie within them; an empty label falls back to the
// number, such as "record 5".
std::string label(const CalibrationHeading& h, int record) {
  const std::string& l = h.labels[static_cast<std::size_t>(record)];
  return l.empty() ? "record " + std::to_string(record) : l;
}

std::string observations_line(const CalibrationHeading& h, const engine::CalibrationResult& r) {
  std::string line = format("Observations: %zu station means", r.observations.size());
  // A colon introduces the first quantity and commas the later ones, as in "12 station means: 8 of
  // record 5 ..., 4 of record 7 ...". With no quantities the line ends after the total.
  const char* separator = ": ";
  for (const engine::QuantityFit& q : r.quantities) {
    line += format("%s%d of record %d %s", separator, q.before.count, q.record, label(h, q.record).c_str());
    separator = ", ";
  }
  return line + "\n";
}

// The widths 10, 10, 8 and 8 make a block of 36 characters, used once for before and once for
// after, matching the RMSE, bias, NSE and KGE headings.
std::string metrics_cells(const engine::FitMetrics& m) {
  return cell(m.rmse, 10, 4) + cell(m.bias, 10, 4) + cell(m.nse, 8, 3) + cell(m.kge, 8, 3);
}

std::string goodness_of_fit(const CalibrationHeading& h, const engine::CalibrationResult& r) {
  std::string text = "Goodness of fit                     ------------- before -------------  ------------- after --------------\n";
  text += "  record quantity              n      RMSE      bias     NSE     KGE      RMSE      bias     NSE     KGE\n";
  for (const engine::QuantityFit& q : r.quantities) {
    // The label is padded and also cut to 20 characters, so a long one cannot shift the numbers.
    // The count comes from `before` and stands for both halves.
    text += format("  %6d %-20.20s %3d", q.record, label(h, q.record).c_str(), q.before.count) + metrics_cells(q.before) +
            metrics_cells(q.after) + "\n";
  }
  return text;
}

// %g drops trailing zeros, so 0.50 and 2.0 print as "0.5 to 2". It is the last column and needs no
// fixed width.
std::string range_text(const engine::FittedParameter& p) { return format("%g to %g", p.lower, p.upper); }

std::string parameters(const engine::CalibrationResult& r) {
  std::string text = "Fitted parameters (change from the deck's values)\n";
  text += "  code     unit      initial     fitted     stderr    lower95    upper95  range\n";
  for (const engine::FittedParameter& p : r.parameters) {
    const engine::ParameterStatistics& s = p.statistics;
    // Statistics that are NaN print as n/a, so a parameter keeps its row even without an error
    // estimate.
    text += format("  %-8s %-6s", p.code.c_str(), unit_of(p.code).c_str()) + cell(p.initial, 11, 3) +
            cell(p.fitted, 11, 3) + cell(s.standard_error, 11, 3) + cell(s.lower95, 11, 3) + cell(s.upper95, 11, 3) + "  " +
            range_text(p) + "\n";
  }
  for (const std::string& note : r.parameter_notes) text += "  note: " + note + "\n";
  text += format("  Degrees of freedom of the residuals: %d\n", r.degrees_of_freedom);
  return text;
}

std::string correlation(const engine::CalibrationResult& r) {
  std::string text = "Correlation of the fitted parameters\n          ";
  for (const engine::FittedParameter& p : r.parameters) text += format("%9s", p.code.c_str());
  text += "\n";
  for (std::size_t j = 0; j < r.parameters.size(); ++j) {
    text += format("  %-8s", r.parameters[j].code.c_str());
    for (std::size_t k = 0; k < r.parameters.size(); ++k) {
      // The matrix may have fewer rows than there are parameters, or none; the rows it lacks print
      // as n/a. With two parameters and an empty matrix, each row shows n/a twice. A row that is
      // present must have a column for each parameter.
      const double c = j < r.correlation.size() ? r.correlation[j][k] : std::nan("");
      text += cell(c, 9, 3);
    }
    text += "\n";
  }
  return text;
}

std::string warnings(const engine::CalibrationResult& r) {
  // Says so outright when there are none, so the section appears in each report.
  if (r.warnings.empty()) return "Warnings: none\n";
  std::string text = "Warnings\n";
  for (const std::string& w : r.warnings) text += "  " + w + "\n";
  return text;
}

}  // namespace

std::string calibration_report(const CalibrationHeading& h, const engine::CalibrationResult& r) {
  const bool global = h.method == engine::FitMethod::global;
  std::string text = "Calibration of " + h.deck + " to the measured data in " + h.obs + "\n";
  // The seed is printed only for the global method, the one whose line speaks of a random search.
  // The cast matches %llu.
  text += global ? format("Method: global, a controlled random search (seed %llu), then Levenberg-Marquardt\n",
                          static_cast<unsigned long long>(h.seed))
                 : std::string("Method: local, Levenberg-Marquardt from the deck's values\n");
  text += observations_line(h, r);
  for (const std::string& note : r.notes) text += "  note: " + note + "\n";
  // The sections print in the order listed, each after a blank line.
  for (const std::string& part : {goodness_of_fit(h, r), parameters(r), correlation(r), warnings(r)}) {
    text.append("\n").append(part);
  }
  text += "\n";
  // Worked out from h.jobs, not read from the result, so the heading must carry the same jobs
  // setting as the calibration. std::size_t(-1) is the largest size_t.
  const int workers = engine::worker_count(h.jobs, std::size_t(-1));
  text += format("Model runs: %zu (up to %d at a time)\n", r.runs_made, workers);
  text += "Stopped: " + r.stopped + "\n";
  return text;
}

}  // namespace halveron::cli
