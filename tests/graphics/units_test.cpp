/*
 * Checks the tables fill_unit_tables writes into a GraphicsState, and two functions that work on
 * that state afterwards. A record number leads to a label and a unit number, which in turn leads
 * to an English name, a metric name, a factor and a scale. Each test fills a new state before
 * using it.
 */
#include "graphics/units.h"

#include <gtest/gtest.h>

#include <memory>

#include "records/record.h"

namespace halveron::graphics {
namespace {

TEST(Units, LabelsUnitsAndFactorsOfTheAxes) {
  auto g = std::make_unique<GraphicsState>();
  fill_unit_tables(*g);
  EXPECT_EQ(g->nplot, 1);
  struct Row {
    int record;
    const char* label;
    int unit;
    const char* english;
    const char* metric;
    float factor;
  };
  const Row rows[] = {
      {0, "River Distance", 1, "mi", "km", 1.609f},
      {5, "Dissolved Oxygen", 17, "mg/L", "mg/L", 1.0f},
      {31, "Flow", 7, "cfs", "cu m/s", 0.02832f},
      {24, "Sediment Oxygen Demand", 8, "g/sq m/d", "mg/sq ft/d", 92.9368f},
      {37, "Cross-Sectional Area", 3, "sq ft", "sq m", 0.09294f},
      {38, "Cumulative Travel Time", 12, "days", "days", 1.0f},
      {12, "", 17, "mg/L", "mg/L", 1.0f},
      {2, "Salinity", 19, "ppt", "ppt", 1.0f},
      {3, "Total Dissolved Solids", 17, "mg/L", "mg/L", 1.0f},
  };
  // Names are compared with their blank padding and factors for exact equality, so a change in the
  // last digit of a factor fails here.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.record);
    EXPECT_EQ(g->plot_label[static_cast<std::size_t>(r.record)], records::fixed(r.label, 40));
    EXPECT_EQ(g->plot_unit[static_cast<std::size_t>(r.record)], r.unit);
    EXPECT_EQ(g->unit_name(r.unit, 1), records::fixed(r.english, 12));
    EXPECT_EQ(g->unit_name(r.unit, 2), records::fixed(r.metric, 12));
    EXPECT_EQ(g->unit_factor[r.unit], r.factor);
    EXPECT_EQ(g->unit_scale[r.unit], 1.0f);
  }
  // The micro sign is the single byte B5: the escape ends at g, which is no hexadecimal digit.
  EXPECT_EQ(g->unit_name(18, 1), records::fixed("\xB5g/L", 12));
}

TEST(Units, ConservativeUnitFollowsTheRun) {
  auto g = std::make_unique<GraphicsState>();
  fill_unit_tables(*g);
  EXPECT_EQ(g->unit_name(21, 1), std::string(12, ' '));
  // Only the English name is set, padded from 4 to 12 characters; a blank code clears it again.
  set_conservative_unit(*g, "CONS");
  EXPECT_EQ(g->unit_name(21, 1), "CONS        ");
  EXPECT_EQ(g->unit_name(21, 2), std::string(12, ' '));
  set_conservative_unit(*g, "    ");
  EXPECT_EQ(g->unit_name(21, 1), std::string(12, ' '));
}

// Trailing blanks do not count, but case and extra characters do: TEMP gives 7 padded or not,
// while temp and COXYX give 41, the result for no match.
TEST(Units, SensitivityCodesMatchExactly) {
  auto g = std::make_unique<GraphicsState>();
  fill_unit_tables(*g);
  const std::pair<const char*, int> cases[] = {
      {"TEMP", 7}, {"TEMP    ", 7}, {"NONPFLOW", 8}, {"XXXXXXXX", 13}, {"SLOPE", 24},
      {"temp", 41}, {"REAER", 16}, {"", 41}, {"COXYX", 41},
  };
  for (const auto& [code, index] : cases) EXPECT_EQ(sensitivity_code_index(*g, code), index) << code;
  EXPECT_EQ(g->sensdesc[3], records::fixed("CBOD Deoxy Rate", 30));
  EXPECT_EQ(g->sensdesc[40], records::fixed("XXXXXXXX", 30));
}

}  // namespace
}  // namespace halveron::graphics
