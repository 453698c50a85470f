/*
 * Turns a calibration or allocation result into CSV text, returned whole as one string. Where deck
 * and reach columns are optional, a function first looks through its result to see whether they
 * are needed, then uses the same flags for the header and for the rows, so that both have the same
 * number of fields. The helpers at the top fix how numbers look: up to ten significant digits for
 * fitted values and statistics, the shortest text for single-precision values, and an empty field
 * where there is no number.
 */
#include "engine/analysis/analysis_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/analysis/uncertainty_analysis.h"
#include "engine/files/csv_text.h"

namespace halveron::engine {

namespace {

// Not-a-number becomes an empty field, which keeps a statistic that could not be computed apart
// from a true zero. Otherwise at most ten significant digits are kept: 0.123456789012 is written
// 0.123456789.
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
    // A failed fitted run has no modelled value to give, so not-a-number stands in. It passes
    // through scaled() and comes out as two empty fields, and the row keeps its length.
    const double after = unit.after.ok ? modelled_at(unit.after.profiles, o) : std::nan("");
    if (decks) text += csv_field(unit.deck) + ",";
    if (reaches) text += csv_field(unit.reach) + ",";
    // The same formula as the fit's own residual: with weight 2, modelled 7.5, measured 7 and
    // spread 0.5 it gives 2 * 0.5 / 0.5 = 2.
    const auto scaled = [&o](double modelled) { return o.weight * (modelled - o.measured) / o.spread; };
    text += csv_field(o.label) + "," + csv_number(o.mile) + "," + std::to_string(o.record) + "," +
            quantity_name(o.record) + "," + single(o.minimum) + "," + single(o.measured) + "," + single(o.maximum) +
            "," + single(before) + "," + single(after) + "," + csv_number(scaled(before)) + "," +
            csv_number(scaled(after)) + "\n";
  }
  return text;
}

std::string allocation_csv(const AllocationResult& r) {
  // One row that names a deck or reach is enough to give the whole table that column.
  bool decks = false, reaches = false;
  for (const AllocationRow& row : r.rows) {
    decks = decks || !row.deck.empty();
    reaches = reaches || !row.reach.empty();
  }
  // A study of several decks: every row also gives its deck's point closest to the standard.
  const bool by_deck = r.deck_bindings.size() > 1;
  std::string text = std::string(decks ? "deck," : "") + (reaches ? "reach," : "") +
                     "label,group,river_mile,flow_cfs,conc_before,conc_allowed,conc_with_mos,load_before_lb_day,"
                     "load_allowed_lb_day,load_with_mos_lb_day";
  if (by_deck) {
    text += std::string(reaches ? ",closest_reach" : "") + ",closest_junction,closest_river_mile,closest_do,closest_standard,binds";
  }
  text += "\n";
  for (const AllocationRow& row : r.rows) {
    if (decks) text += csv_field(row.deck) + ",";
    if (reaches) text += csv_field(row.reach) + ",";
    text += csv_field(row.load) + "," + row.group + "," + shortest_text(row.river_mile) + "," + shortest_text(row.flow_cfs) +
            "," + shortest_text(row.conc_before) + "," + shortest_text(row.conc_allowed) + "," + shortest_text(row.conc_with_mos) +
            "," + fixed_text(row.load_before, 4) + "," + fixed_text(row.load_allowed, 4) + "," +
            fixed_text(row.load_with_mos, 4);
    if (by_deck) {
      // Rows of the same deck repeat the same point, since the lookup goes by deck name alone.
      const auto b = std::find_if(r.deck_bindings.begin(), r.deck_bindings.end(),
                                  [&](const BindingPoint& p) { return p.deck == row.deck; });
      if (b != r.deck_bindings.end() && b->junction > 0) {
        std::vector<std::string> fields;
        if (reaches) fields.push_back(csv_field(b->reach));
        fields.insert(fields.end(), {std::to_string(b->junction), shortest_text(b->mile), shortest_text(b->do_value),
                                     shortest_text(b->standard), b->binds ? "true" : "false"});
        // The row so far ends without a comma, so each field brings its own in front.
        for (const std::string& f : fields) text.append(",").append(f);
      } else {
        // Without a point the row still fills its columns: four empty fields and false make the
        // five closest_ and binds columns, and one more comma covers closest_reach.
        text += std::string(reaches ? "," : "") + ",,,,,false";
      }
    }
    text += "\n";
  }
  return text;
}

std::string load_table_csv(const AllocationResult& r) {
  const LoadTable& t = r.load_table;
  bool decks = false, reaches = false;
  for (const GroupLoadTable& g : t.groups) {
    decks = decks || !g.deck.empty();
    for (const LoadTableRow& row : g.rows) reaches = reaches || !row.reach.empty();
  }
  // Gives the leading fields of a row, each with its comma, or nothing for a column the header
  // lacks.
  const auto names = [&](const std::string& deck, const std::string& reach) {
    return (decks ? csv_field(deck) + "," : std::string()) + (reaches ? csv_field(reach) + "," : std::string());
  };
  std::string text = std::string(decks ? "deck," : "") + (reaches ? "reach," : "") + "group,share,source,river_mile,lb_day,kg_day\n";
  for (const GroupLoadTable& g : t.groups) {
    for (const LoadTableRow& row : g.rows) {
      const char* share = row.share == LoadShare::wasteload ? "WLA" : row.share == LoadShare::load ? "LA" : "MOS";
      text += names(g.deck, row.reach) + g.group + "," + share + "," + csv_field(row.source) + "," +
              (std::isnan(row.river_mile) ? std::string() : shortest_text(row.river_mile)) + "," + fixed_text(row.lb_day, 4) +
              "," + fixed_text(row.kg_day(), 4) + "\n";
    }
    // The capacity belongs to no source and no place, so source and river_mile stay empty: group A
    // with 100 lb/day begins A,capacity,,,100.0000.
    text += names(g.deck, "") + g.group + ",capacity,," + "," + fixed_text(g.capacity_lb_day, 4) + "," +
            fixed_text(g.capacity_kg_day(), 4) + "\n";
  }
  return text;
}

}  // namespace halveron::engine
