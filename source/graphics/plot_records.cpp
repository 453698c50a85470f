/*
 * Holds the fixed tables behind the plot records and turns a record number into a display heading.
 * A record row names its unit by index and its values by a pointer to a model state member or by a
 * rule such as negation, so code that holds a model state can fetch a quantity through its row
 * alone. The heading follows the same chain: record number to row, the row's unit index to a pair
 * of unit names, then caption and unit name joined. The tables are constant, so calls may come in
 * any order.
 */
#include "graphics/plot_records.h"

namespace halveron::graphics {

namespace {

using S = model::ModelState;
// One-letter names for the place and source columns keep the rows of the record table short enough
// to read as a table.
constexpr auto J = RecordPlace::junction;
constexpr auto C = RecordPlace::channel;
constexpr auto A = RecordSource::array;
constexpr auto Z = RecordSource::zeros;

// Fills a row for a number that carries no quantity. The zeros source is what is_reserved tests,
// and it goes with a null member pointer, so the source must be checked before the pointer is
// used. Caption and name stay empty even where a label is given, as for record 27.
constexpr PlotRecordRow reserved(int r, std::string_view label, int unit) {
  return {r, label, "", "", unit, "nothing (zeros)", Z, nullptr, J, 0};
}

// Entry i describes unit index i + 1, so the order of the entries is part of the data: inserting
// one would shift the unit of the record rows that refer to later entries. From entry 12 on both
// names agree and the factor is 1, which matches kLargestMetricUnit. As an example, a depth of 10
// ft times 0.3048 is 3.048 m.
constexpr UnitNames kUnitTable[kUnits] = {
    {"mi", "km", 1.609f},           {"ft", "m", 0.3048f},
    {"sq ft", "sq m", 0.09294f},    {"cu ft", "cu m", 0.02832f},
    {"fps", "m/s", 0.3048f},        {"sq ft/s", "sq m/s", 0.09294f},
    {"cfs", "cu m/s", 0.02832f},    {"g/sq m/d", "mg/sq ft/d", 92.9368f},
    {"mg/cu ft", "gm/cu m", 0.035311f}, {"ft/d", "m/d", 0.3048f},
    {"lb/d", "mg/d", 0.4535f},      {"days", "days", 1.0f},
    {"per day", "per day", 1.0f},   {"mg/L/day", "mg/L/day", 1.0f},
    {"1/day", "1/day", 1.0f},       {"deg C", "deg C", 1.0f},
    {"mg/L", "mg/L", 1.0f},         {"\xB5g/L", "\xB5g/L", 1.0f},
    {"ppt", "ppt", 1.0f},           {"#/100 mL", "#/100 mL", 1.0f},
    {"", "", 1.0f}, {"", "", 1.0f}, {"", "", 1.0f}, {"", "", 1.0f}, {"", "", 1.0f},
};

}  // namespace

// Salinity acts as parts per thousand in the oxygen saturation, so it is shown in ppt; the
// dissolved solids and the conservative substance are loaded in lb/day and come out in mg/L.
const std::array<PlotRecordRow, kPlotRecords + 1> kRecordTable = {{
    {0, "River Distance", "River Distance", "km", 1, "junction river mile", A, &S::junction_mile, J, 0},
    {1, "Temperature", "Temperature", "temperature", 16, "water temperature", A, &S::water_temp, J, 0},
    {2, "Salinity", "Salinity", "salinity", 19, "predicted salinity", A, &S::pred_salinity, J, 2},
    {3, "Total Dissolved Solids", "Total Dissolved Solids", "total_dissolved_solids", 17,
     "predicted total dissolved solids", A, &S::pred_tds, J, 3},
    {4, "Conservative", "Conservative Substance", "conservative_substance", 17, "predicted conservative substance",
     A, &S::pred_cons, J, 4},
    {5, "Dissolved Oxygen", "Dissolved Oxygen", "dissolved_oxygen", 17, "predicted dissolved oxygen", A, &S::pred_do,
     J, 5},
    {6, "Carbonaceous BODu", "Carbonaceous BODu", "carbonaceous_bodu", 17, "predicted ultimate carbonaceous BOD", A,
     &S::pred_cbod, J, 6},
    reserved(7, "", 17),
    {8, "Nitogenous BOD", "Nitrogenous BOD", "nitrogenous_bod", 17, "predicted nitrogenous BOD (or ammonia)", A,
     &S::pred_nbod, J, 8},
    {9, "Ammonia Nitrogen", "Ammonia Nitrogen", "ammonia_nitrogen", 17,
     "predicted ammonia nitrogen (or nitrogenous BOD)", A, &S::pred_nbod, J, 9},
    {10, "Nitrate Nitrogen", "Nitrate Nitrogen", "nitrate_nitrogen", 17, "predicted nitrate nitrogen", A,
     &S::pred_no3, J, 10},
    {11, "Total Nitrogen", "Total Nitrogen", "total_nitrogen", 17, "nitrogenous BOD or ammonia plus nitrate",
     RecordSource::nbod_plus_no3,
     nullptr, J, 0},
    {12, "", "Chloride", "chloride", 17, "predicted chloride", A, &S::pred_chloride, J, 12},
    {13, "", "Sulfate", "sulfate", 17, "predicted sulfate", A, &S::pred_sulfate, J, 13},
    reserved(14, "", 17), reserved(15, "", 17), reserved(16, "", 17), reserved(17, "", 17),
    reserved(18, "", 17), reserved(19, "", 17),
    {20, "DO Saturation", "DO Saturation", "do_saturation", 17, "oxygen saturation", A, &S::do_saturation, J, 5},
    {21, "Reaeration Rate", "Reaeration Rate", "reaeration_rate", 13, "reaeration rate at the water temperature", A,
     &S::reaeration_rate, J, 5},
    {22, "BOD Decay Rate", "CBOD Decay Rate", "cbod_decay_rate", 13, "CBOD decay rate at the water temperature", A,
     &S::cbod_decay_rate, J, 0},
    {23, "BOD Settling Rate", "CBOD Settling Rate", "cbod_settling_rate", 13,
     "CBOD settling rate at the water temperature", A,
     &S::cbod_settling_rate, J, 0},
    {24, "Sediment Oxygen Demand", "Sediment Oxygen Demand", "sediment_oxygen_demand", 8, "sediment oxygen demand",
     A, &S::sod, J, 0},
    {25, "Ammonia Decay Rate", "NBOD or Ammonia Decay Rate", "nbod_or_ammonia_decay_rate", 13,
     "nitrogenous decay rate at the water temperature", A,
     &S::nbod_decay_rate, J, 0},
    reserved(26, "", 13), reserved(27, "Reserved", 13), reserved(28, "Reserved", 13),
    reserved(29, "Reserved", 13), reserved(30, "Reserved", 13),
    {31, "Flow", "Flow", "flow", 7, "channel flow, positive downstream", RecordSource::negated, &S::channel_flow, C, 0},
    {32, "Dispersion", "Dispersion", "dispersion", 6, "channel dispersion coefficient", A, &S::dispersion, C, 0},
    {33, "Depth", "Depth", "depth", 2, "channel depth", A, &S::channel_depth, C, 0},
    {34, "Width", "Width", "width", 2, "channel width", A, &S::channel_width, C, 0},
    {35, "Advective Velocity", "Advective Velocity", "advective_velocity", 5, "flow over cross-sectional area", A,
     &S::advective_velocity, C, 0},
    {36, "Mean Velocity", "Mean Velocity", "mean_velocity", 5, "larger of advective and tidal velocity", A,
     &S::mean_velocity, C, 0},
    {37, "Cross-Sectional Area", "Cross-Sectional Area", "cross_sectional_area", 3, "channel cross-sectional area",
     A, &S::channel_area, C, 0},
    {38, "Cumulative Travel Time", "Cumulative Travel Time", "cumulative_travel_time", 12,
     "travel time from the upstream end", A, &S::travel_time,
     J, 0},
    reserved(39, "Reserved", 5), reserved(40, "Reserved", 5),
}};

UnitNames unit_names(int unit) {
  // An index outside 1..kUnits gives blank names and the factor 1, so a caller that multiplies by
  // the factor leaves its value unchanged and a heading shows no unit.
  if (unit < 1 || unit > kUnits) return {"", "", 1.0f};
  // Unit indices start at 1 and the array at 0: index 2 reads entry 1, feet and metres.
  return kUnitTable[unit - 1];
}

// Record 33 has the caption Depth and unit 2, so it gives "Depth (ft)", or "Depth (m)" when metric
// is true.
std::string heading(int r, bool metric) {
  // The lookup does not check its index, so r must lie in 0..40.
  const PlotRecordRow& row = plot_record_row(r);
  const UnitNames names = unit_names(row.unit);
  std::string text(row.caption);
  const std::string_view unit = metric ? names.metric : names.english;
  // A blank unit adds no empty parentheses. The test looks at the unit and not at the caption, so
  // a reserved record with unit 17 gives just " (mg/L)".
  if (!unit.empty()) text.append(" (").append(unit).append(")");
  return text;
}

}  // namespace halveron::graphics
