#pragma once
// The plot records: one row per record of the plot data files, with the label the stored
// tables keep, the caption shown on graph axes, CSV headers and dialogs, the snake_case name
// of the quantity in the Python package's tables, the unit, and the model quantity the
// record carries. The writer of the plot files, the unit tables, the
// profile export and the graph all read this one table.

#include <array>
#include <string>
#include <string_view>

#include "graphics/graphics_state.h"
#include "model/model_state.h"

namespace halveron::graphics {

// The plot records by number, as the plot files store them (record::dissolved_oxygen is 5);
// the numbers between are reserved. Unscoped, so that a record is the int the arrays index by.
namespace record {
enum PlotRecord : int {
  river_distance = 0,
  temperature = 1,
  salinity = 2,
  dissolved_solids = 3,
  conservative = 4,
  dissolved_oxygen = 5,
  carbonaceous_bod = 6,
  nitrogenous_bod = 8,
  ammonia = 9,
  nitrate = 10,
  total_nitrogen = 11,
  chloride = 12,
  sulfate = 13,
  do_saturation = 20,
  reaeration_rate = 21,
  cbod_decay_rate = 22,
  cbod_settling_rate = 23,
  sediment_oxygen_demand = 24,
  nbod_decay_rate = 25,
  flow = 31,
  dispersion = 32,
  depth = 33,
  width = 34,
  advective_velocity = 35,
  mean_velocity = 36,
  cross_sectional_area = 37,
  travel_time = 38,
};
}  // namespace record
using record::PlotRecord;

// How a record's values come from the model state.
enum class RecordSource {
  zeros,          // a reserved record: zeros at every point
  array,          // element i of `array` at point i
  negated,        // minus element i of `array` (flows, stored positive downstream)
  nbod_plus_no3,  // pred_nbod(i) + pred_no3(i)
};

// Where the point-i value lies: at junction i, or in channel i (junction i to junction i+1,
// half a section upstream of junction i; point N holds the headwater element).
enum class RecordPlace { junction, channel };

struct PlotRecordRow {
  int record;                  // 0..40; 0 is the river distance
  std::string_view label;      // as the label table has always held it, typos included
  std::string_view caption;    // for display, spelled right and naming the quantity
  std::string_view name;       // snake_case, the quantity's name in every table the package gives
  int unit;                    // unit index 1..25 (English and metric names: unit_names)
  std::string_view quantity;   // the model quantity in words
  RecordSource source;
  model::RealArray model::ModelState::*array;  // nullptr unless source is array or negated
  RecordPlace place;
  int modelled;                // modelled flag that says the record holds a result; 0: always
};

// Records 0..40, indexed by record number.
extern const std::array<PlotRecordRow, kPlotRecords + 1> kRecordTable;

inline const PlotRecordRow& plot_record_row(int r) { return kRecordTable[static_cast<std::size_t>(r)]; }
inline bool is_reserved(const PlotRecordRow& row) { return row.source == RecordSource::zeros; }

struct UnitNames {
  std::string_view english;
  std::string_view metric;
  float factor;  // English value times factor gives the metric value
};

// Unit names of index 1..25 (21..25 blank). Unit 18's first byte is the micro sign of
// Windows-1252, as the unit table stores it.
UnitNames unit_names(int unit);
// Units with a metric counterpart; the others read the same in both systems.
inline constexpr int kLargestMetricUnit = 11;

// "Caption (unit)", the axis and column heading of record r, in UTF-8; `metric` picks the
// metric unit name.
std::string heading(int r, bool metric);

}  // namespace halveron::graphics
