#include "graphics/units.h"

#include "model/sensitivity_codes.h"
#include "records/record.h"

namespace halveron::graphics {

namespace {

using records::fixed;

struct UnitRow {
  const char* english;
  const char* metric;  // nullptr: the same name in both systems
  float factor;
};

// Units 1..20; 21..25 start blank. Unit 18's first byte is the micro sign of Windows-1252.
constexpr UnitRow kUnitRows[20] = {
    {"mi", "km", 1.609f},           {"ft", "m", 0.3048f},
    {"sq ft", "sq m", 0.09294f},    {"cu ft", "cu m", 0.02832f},
    {"fps", "m/s", 0.3048f},        {"sq ft/s", "sq m/s", 0.09294f},
    {"cfs", "cu m/s", 0.02832f},    {"g/sq m/d", "mg/sq ft/d", 92.9368f},
    {"mg/cu ft", "gm/cu m", 0.035311f}, {"ft/d", "m/d", 0.3048f},
    {"lb/d", "mg/d", 0.4535f},      {"days", nullptr, 1.0f},
    {"per day", nullptr, 1.0f},     {"mg/L/day", nullptr, 1.0f},
    {"1/day", nullptr, 1.0f},       {"deg C", nullptr, 1.0f},
    {"mg/L", nullptr, 1.0f},        {"\xB5g/L", nullptr, 1.0f},
    {"ppt", nullptr, 1.0f},         {"#/100 mL", nullptr, 1.0f},
};

struct RecordRow {
  const char* label;  // "" is a blank label
  int unit;
};

constexpr RecordRow kRecordRows[kPlotRecords + 1] = {
    {"River Distance", 1},        {"Temperature", 16},       {"Salinity", 17},
    {"Total Dissolved Solids", 21}, {"Conservative", 22},    {"Dissolved Oxygen", 17},
    {"Carbonaceous BODu", 17},    {"", 17},                  {"Nitogenous BOD", 17},
    {"Ammonia Nitrogen", 17},     {"Nitrate Nitrogen", 17},  {"Total Nitrogen", 17},
    {"", 17}, {"", 17}, {"", 17}, {"", 17}, {"", 17}, {"", 17}, {"", 17}, {"", 17},
    {"DO Saturation", 17},        {"Reaeration Rate", 13},   {"BOD Decay Rate", 13},
    {"BOD Settling Rate", 13},    {"Sediment Oxygen Demand", 8}, {"Ammonia Decay Rate", 13},
    {"", 13},                     {"Reserved", 13}, {"Reserved", 13}, {"Reserved", 13}, {"Reserved", 13},
    {"Flow", 7},                  {"Dispersion", 6},         {"Depth", 2},
    {"Width", 2},                 {"Advective Velocity", 5}, {"Mean Velocity", 5},
    {"Cross-Sectional Area", 3},  {"Cumulative Travel Time", 12}, {"Reserved", 5},
    {"Reserved", 5},
};

}  // namespace

void UNITS(GraphicsState& g) {
  g.nplot = 1;
  for (int u = 1; u <= kUnits; ++u) g.unit_scale[u] = 1.0f;
  for (int u = 1; u <= kUnits; ++u) {
    const bool listed = u <= 20;
    const UnitRow row = listed ? kUnitRows[u - 1] : UnitRow{"", nullptr, 1.0f};
    g.unit_name(u, 1) = fixed(row.english, 12);
    g.unit_name(u, 2) = fixed(row.metric != nullptr ? row.metric : row.english, 12);
    g.unit_factor[u] = row.factor;
  }
  for (int r = 0; r <= kPlotRecords; ++r) {
    g.plot_label[static_cast<std::size_t>(r)] = fixed(kRecordRows[r].label, 40);
    g.plot_unit[static_cast<std::size_t>(r)] = kRecordRows[r].unit;
  }
  for (int m = 1; m <= kSensCodes; ++m) {
    const bool listed = m <= model::kSensitivitySlots;
    const auto* row = listed ? &model::kSensitivityCodes[static_cast<std::size_t>(m - 1)] : nullptr;
    g.senscode[m] = fixed(row != nullptr ? row->code : "XXXXXXXX", 8);
    g.sensdesc[m] = fixed(row != nullptr ? row->description : "XXXXXXXX", 30);
  }
}

void set_conservative_unit(GraphicsState& g, std::string_view cons_code) {
  g.unit_name(21, 1) = fixed(fixed(cons_code, 4), 12);
}

int sensitivity_code_index(const GraphicsState& g, std::string_view code) {
  const std::string padded = fixed(code, 8);
  for (int m = 1; m <= kSensCodes; ++m) {
    if (g.senscode[m] == padded) return m;
  }
  return kSensCodes + 1;
}

}  // namespace halveron::graphics
