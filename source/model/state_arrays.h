#pragma once
// The table of the state's arrays: for each real array of StateArrays its member, whether it
// is a junction or a channel array, the quantity's name as messages print it, and the steps
// of a run that write it. The numeric check walks it, and the build checks that it names
// every real array of the state exactly once.

#include <array>
#include <span>
#include <string_view>

#include "model/model_state.h"

namespace halveron::model {

enum class ArrayKind { junction, channel };

// The steps of a run that write an array (set_up_run's clearing aside), as bits.
enum WrittenBy : unsigned {
  kSetup = 1u << 0,  // set_up_run derives it
  kData = 1u << 1,   // the DATA group
  kFlow = 1u << 2,   // the FLOW group
  kGroup = 1u << 3,  // a constituent group (quality inputs, mass balance, solve, DO steps)
};

struct StateArray {
  RealArray ModelState::*array;
  std::string_view field;  // the member's name
  ArrayKind kind;
  std::string_view name;   // as the messages print it
  unsigned written_by;     // WrittenBy bits
};

namespace state_array_rows {
using S = ModelState;
constexpr ArrayKind J = ArrayKind::junction;
constexpr ArrayKind C = ArrayKind::channel;
}  // namespace state_array_rows

// In the order the numeric check scans them: network, deck inputs, hydraulics, working arrays,
// predictions, so that its first message names the earliest cause.
inline constexpr auto kStateArrays = [] {
  using namespace state_array_rows;
  return std::to_array<StateArray>({
      {&S::junction_mile, "junction_mile", J, "JUNCTION MILE", kSetup},
      {&S::channel_mile, "channel_mile", C, "CHANNEL MILE", kSetup},
      {&S::depth_coef_d, "depth_coef_d", C, "DEPTH COEFFICIENT D", kData},
      {&S::depth_exp_e, "depth_exp_e", C, "DEPTH EXPONENT E", kData},
      {&S::depth_const_f, "depth_const_f", C, "DEPTH CONSTANT F", kData},
      {&S::width_coef_a, "width_coef_a", C, "WIDTH COEFFICIENT A", kData},
      {&S::width_exp_b, "width_exp_b", C, "WIDTH EXPONENT B", kData},
      {&S::width_const_c, "width_const_c", C, "WIDTH CONSTANT C", kData},
      {&S::tidal_velocity, "tidal_velocity", C, "TIDAL VELOCITY", kData},
      {&S::dispersion, "dispersion", C, "DISPERSION", kData},
      {&S::water_temp, "water_temp", J, "WATER TEMPERATURE", kSetup | kData},
      {&S::net_evaporation, "net_evaporation", J, "NET EVAPORATION", kData},
      {&S::photosynthesis, "photosynthesis", J, "PHOTOSYNTHESIS", kData},
      {&S::respiration, "respiration", J, "RESPIRATION", kData},
      {&S::sod, "sod", J, "SEDIMENT OXYGEN DEMAND", kData},
      {&S::cbod_decay_rate, "cbod_decay_rate", J, "CBOD DECAY RATE", kData},
      {&S::nbod_decay_rate, "nbod_decay_rate", J, "NBOD DECAY RATE", kData},
      {&S::cbod_settling_rate, "cbod_settling_rate", J, "CBOD SETTLING RATE", kData},
      {&S::nbod_settling_rate, "nbod_settling_rate", J, "NBOD SETTLING RATE", kData},
      {&S::reaeration_rate, "reaeration_rate", J, "REAERATION RATE", kData | kGroup},
      {&S::do_saturation, "do_saturation", J, "DO SATURATION", kData | kGroup},
      {&S::escape_coef, "escape_coef", J, "ESCAPE COEFFICIENT", kData},
      {&S::bed_slope, "bed_slope", J, "BED SLOPE", kData},
      {&S::nonpoint_inflow, "nonpoint_inflow", J, "NONPOINT INFLOW", kData | kFlow},
      {&S::nonpoint_outflow, "nonpoint_outflow", J, "NONPOINT OUTFLOW", kData | kFlow},
      {&S::init_cbod, "init_cbod", J, "INITIAL CBOD", kData},
      {&S::init_nbod, "init_nbod", J, "INITIAL NBOD", kData},
      {&S::init_no3, "init_no3", J, "INITIAL NO3", kData},
      {&S::init_do, "init_do", J, "INITIAL DO", kData},
      {&S::init_salinity, "init_salinity", J, "INITIAL SALINITY", kData},
      {&S::init_tds, "init_tds", J, "INITIAL TDS", kData},
      {&S::init_cons, "init_cons", J, "INITIAL CONS", kData},
      {&S::init_chloride, "init_chloride", J, "INITIAL CHLORIDE", kData},
      {&S::init_sulfate, "init_sulfate", J, "INITIAL SULFATE", kData},
      {&S::np_load_cbod, "np_load_cbod", J, "NONPOINT LOAD CBOD", kData},
      {&S::np_load_nbod, "np_load_nbod", J, "NONPOINT LOAD NBOD", kData},
      {&S::np_load_no3, "np_load_no3", J, "NONPOINT LOAD NO3", kData},
      {&S::np_load_do, "np_load_do", J, "NONPOINT LOAD DO", kData},
      {&S::np_load_salinity, "np_load_salinity", J, "NONPOINT LOAD SALINITY", kData},
      {&S::np_load_tds, "np_load_tds", J, "NONPOINT LOAD TDS", kData},
      {&S::np_load_cons, "np_load_cons", J, "NONPOINT LOAD CONS", kData},
      {&S::np_load_chloride, "np_load_chloride", J, "NONPOINT LOAD CHLORIDE", kData},
      {&S::np_load_sulfate, "np_load_sulfate", J, "NONPOINT LOAD SULFATE", kData},
      {&S::channel_flow, "channel_flow", C, "CHANNEL FLOW", kFlow},
      {&S::channel_depth, "channel_depth", C, "CHANNEL DEPTH", kFlow},
      {&S::channel_width, "channel_width", C, "CHANNEL WIDTH", kFlow},
      {&S::channel_area, "channel_area", C, "CHANNEL AREA", kFlow},
      {&S::advective_velocity, "advective_velocity", C, "ADVECTIVE VELOCITY", kFlow},
      {&S::mean_velocity, "mean_velocity", C, "MEAN VELOCITY", kFlow},
      {&S::surface_area, "surface_area", J, "SURFACE AREA", kFlow},
      {&S::junction_volume, "junction_volume", J, "JUNCTION VOLUME", kFlow},
      {&S::travel_time, "travel_time", J, "TRAVEL TIME", kFlow},
      {&S::point_inflow, "point_inflow", J, "POINT INFLOW", kFlow},
      {&S::point_outflow, "point_outflow", J, "POINT OUTFLOW", kFlow},
      {&S::junction_inflow, "junction_inflow", J, "JUNCTION INFLOW", kFlow | kGroup},
      {&S::junction_outflow, "junction_outflow", J, "JUNCTION OUTFLOW", kFlow},
      {&S::channel_reaeration, "channel_reaeration", C, "CHANNEL REAERATION", kGroup},
      {&S::quality_flow, "quality_flow", J, "QUALITY FLOW", kGroup},
      {&S::conc, "conc", J, "CONCENTRATION", kGroup},
      {&S::np_load, "np_load", J, "NONPOINT LOAD", kGroup},
      {&S::inflow_conc, "inflow_conc", J, "INFLOW CONCENTRATION", kGroup},
      {&S::point_conc, "point_conc", J, "POINT SOURCE CONCENTRATION", kGroup},
      {&S::coef_lower, "coef_lower", J, "COEFFICIENT LOWER", kGroup},
      {&S::coef_diag, "coef_diag", J, "COEFFICIENT DIAGONAL", kGroup},
      {&S::coef_upper, "coef_upper", J, "COEFFICIENT UPPER", kGroup},
      {&S::coef_load, "coef_load", J, "COEFFICIENT LOAD", kGroup},
      {&S::pred_cbod, "pred_cbod", J, "PREDICTED CBOD", kGroup},
      {&S::pred_nbod, "pred_nbod", J, "PREDICTED NBOD", kGroup},
      {&S::pred_no3, "pred_no3", J, "PREDICTED NO3", kGroup},
      {&S::pred_do, "pred_do", J, "PREDICTED DO", kGroup},
      {&S::pred_salinity, "pred_salinity", J, "PREDICTED SALINITY", kGroup},
      {&S::pred_tds, "pred_tds", J, "PREDICTED TDS", kGroup},
      {&S::pred_cons, "pred_cons", J, "PREDICTED CONS", kGroup},
      {&S::pred_chloride, "pred_chloride", J, "PREDICTED CHLORIDE", kGroup},
      {&S::pred_sulfate, "pred_sulfate", J, "PREDICTED SULFATE", kGroup},
  });
}();

// Every real array of StateArrays has exactly one row: the rows are distinct members and as
// many as the real arrays that fit (fixed_junction is the one integer array).
static_assert(sizeof(StateArrays) == kStateArrays.size() * sizeof(RealArray) + sizeof(OneBased<int>),
              "a real array of the state without a row in kStateArrays, or a row too many");
static_assert([] {
  for (std::size_t i = 0; i < kStateArrays.size(); ++i)
    for (std::size_t k = i + 1; k < kStateArrays.size(); ++k)
      if (kStateArrays[i].array == kStateArrays[k].array) return false;
  return true;
}(), "an array of the state listed twice in kStateArrays");

inline std::span<const StateArray> model_arrays() { return kStateArrays; }

}  // namespace halveron::model
