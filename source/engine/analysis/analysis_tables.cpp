#include "engine/analysis/analysis_tables.h"

#include <cmath>
#include <cstdio>

#include "engine/analysis/uncertainty_analysis.h"
#include "engine/files/csv_text.h"

namespace halveron::engine {

namespace {

std::string csv_number(double v) {
  if (std::isnan(v)) return "";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// A value the model or the file holds in single precision, as the shortest text that reads
// back to it; empty when there is none.
std::string single(double v) { return std::isnan(v) ? std::string() : shortest_text(static_cast<float>(v)); }

const char* bound_name(Bound b) {
  switch (b) {
    case Bound::lower: return "lower";
    case Bound::upper: return "upper";
    default: return "none";
  }
}

}  // namespace

std::string calibration_csv(const CalibrationResult& r) {
  std::string text = "parameter,initial,fitted,stderr,lower95,upper95,at_bound\n";
  for (const FittedParameter& p : r.parameters) {
    const ParameterStatistics& s = p.statistics;
    text += p.name() + "," + csv_number(p.initial) + "," + csv_number(p.fitted) + "," + csv_number(s.standard_error) + "," +
            csv_number(s.lower95) + "," + csv_number(s.upper95) + "," + bound_name(s.at_bound) + "\n";
  }
  return text;
}

std::string residuals_csv(const CalibrationResult& r) {
  // Several members gain a first column naming the deck, networks one naming the reach.
  const bool decks = r.several_members(), reaches = r.has_reaches();
  std::string text = std::string(decks ? "deck," : "") + (reaches ? "reach," : "") +
      "station,river_mile,record,quantity,minimum,mean,maximum,before,after,scaled_residual_before,"
      "scaled_residual_after\n";
  for (const Observation& o : r.observations) {
    const CalibrationUnit& unit = r.units[static_cast<std::size_t>(o.unit)];
    const double before = modelled_at(unit.before.profiles, o);
    const double after = unit.after.ok ? modelled_at(unit.after.profiles, o) : std::nan("");
    if (decks) text += csv_field(unit.deck) + ",";
    if (reaches) text += csv_field(unit.reach) + ",";
    const auto scaled = [&o](double modelled) { return o.weight * (modelled - o.measured) / o.spread; };
    text += csv_field(o.label) + "," + csv_number(o.mile) + "," + std::to_string(o.record) + "," +
            quantity_name(o.record) + "," + single(o.minimum) + "," + single(o.measured) + "," + single(o.maximum) +
            "," + single(before) + "," + single(after) + "," + csv_number(scaled(before)) + "," +
            csv_number(scaled(after)) + "\n";
  }
  return text;
}

std::string allocation_csv(const AllocationResult& r) {
  std::string text =
      "label,group,river_mile,flow_cfs,conc_before,conc_allowed,conc_with_mos,load_before_lb_day,load_allowed_lb_day,"
      "load_with_mos_lb_day\n";
  for (const AllocationRow& row : r.rows) {
    text += csv_field(row.load) + "," + row.group + "," + shortest_text(row.river_mile) + "," + shortest_text(row.flow_cfs) +
            "," + shortest_text(row.conc_before) + "," + shortest_text(row.conc_allowed) + "," + shortest_text(row.conc_with_mos) +
            "," + fixed_text(row.load_before, 4) + "," + fixed_text(row.load_allowed, 4) + "," +
            fixed_text(row.load_with_mos, 4) + "\n";
  }
  return text;
}

}  // namespace halveron::engine
