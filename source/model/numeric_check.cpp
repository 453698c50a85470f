#include "model/numeric_check.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace halveron::model {

using records::layout;

const std::array<NamedArray, 75>& model_arrays() {
  static const std::array<NamedArray, 75> all = {{
  {"JUNCTION MILE", "junction_mile", &ModelState::junction_mile},
  {"CHANNEL MILE", "channel_mile", &ModelState::channel_mile},
  {"DEPTH COEFFICIENT D", "depth_coef_d", &ModelState::depth_coef_d},
  {"DEPTH EXPONENT E", "depth_exp_e", &ModelState::depth_exp_e},
  {"DEPTH CONSTANT F", "depth_const_f", &ModelState::depth_const_f},
  {"WIDTH COEFFICIENT A", "width_coef_a", &ModelState::width_coef_a},
  {"WIDTH EXPONENT B", "width_exp_b", &ModelState::width_exp_b},
  {"WIDTH CONSTANT C", "width_const_c", &ModelState::width_const_c},
  {"TIDAL VELOCITY", "tidal_velocity", &ModelState::tidal_velocity},
  {"DISPERSION", "dispersion", &ModelState::dispersion},
  {"WATER TEMPERATURE", "water_temp", &ModelState::water_temp},
  {"NET EVAPORATION", "net_evaporation", &ModelState::net_evaporation},
  {"PHOTOSYNTHESIS", "photosynthesis", &ModelState::photosynthesis},
  {"RESPIRATION", "respiration", &ModelState::respiration},
  {"SEDIMENT OXYGEN DEMAND", "sod", &ModelState::sod},
  {"CBOD DECAY RATE", "cbod_decay_rate", &ModelState::cbod_decay_rate},
  {"NBOD DECAY RATE", "nbod_decay_rate", &ModelState::nbod_decay_rate},
  {"CBOD SETTLING RATE", "cbod_settling_rate", &ModelState::cbod_settling_rate},
  {"NBOD SETTLING RATE", "nbod_settling_rate", &ModelState::nbod_settling_rate},
  {"REAERATION RATE", "reaeration_rate", &ModelState::reaeration_rate},
  {"DO SATURATION", "do_saturation", &ModelState::do_saturation},
  {"ESCAPE COEFFICIENT", "escape_coef", &ModelState::escape_coef},
  {"BED SLOPE", "bed_slope", &ModelState::bed_slope},
  {"NONPOINT INFLOW", "nonpoint_inflow", &ModelState::nonpoint_inflow},
  {"NONPOINT OUTFLOW", "nonpoint_outflow", &ModelState::nonpoint_outflow},
  {"INITIAL CBOD", "init_cbod", &ModelState::init_cbod},
  {"INITIAL NBOD", "init_nbod", &ModelState::init_nbod},
  {"INITIAL NO3", "init_no3", &ModelState::init_no3},
  {"INITIAL DO", "init_do", &ModelState::init_do},
  {"INITIAL SALINITY", "init_salinity", &ModelState::init_salinity},
  {"INITIAL TDS", "init_tds", &ModelState::init_tds},
  {"INITIAL CONS", "init_cons", &ModelState::init_cons},
  {"INITIAL CHLORIDE", "init_chloride", &ModelState::init_chloride},
  {"INITIAL SULFATE", "init_sulfate", &ModelState::init_sulfate},
  {"NONPOINT LOAD CBOD", "np_load_cbod", &ModelState::np_load_cbod},
  {"NONPOINT LOAD NBOD", "np_load_nbod", &ModelState::np_load_nbod},
  {"NONPOINT LOAD NO3", "np_load_no3", &ModelState::np_load_no3},
  {"NONPOINT LOAD DO", "np_load_do", &ModelState::np_load_do},
  {"NONPOINT LOAD SALINITY", "np_load_salinity", &ModelState::np_load_salinity},
  {"NONPOINT LOAD TDS", "np_load_tds", &ModelState::np_load_tds},
  {"NONPOINT LOAD CONS", "np_load_cons", &ModelState::np_load_cons},
  {"NONPOINT LOAD CHLORIDE", "np_load_chloride", &ModelState::np_load_chloride},
  {"NONPOINT LOAD SULFATE", "np_load_sulfate", &ModelState::np_load_sulfate},
  {"CHANNEL FLOW", "channel_flow", &ModelState::channel_flow},
  {"CHANNEL DEPTH", "channel_depth", &ModelState::channel_depth},
  {"CHANNEL WIDTH", "channel_width", &ModelState::channel_width},
  {"CHANNEL AREA", "channel_area", &ModelState::channel_area},
  {"ADVECTIVE VELOCITY", "advective_velocity", &ModelState::advective_velocity},
  {"MEAN VELOCITY", "mean_velocity", &ModelState::mean_velocity},
  {"SURFACE AREA", "surface_area", &ModelState::surface_area},
  {"JUNCTION VOLUME", "junction_volume", &ModelState::junction_volume},
  {"TRAVEL TIME", "travel_time", &ModelState::travel_time},
  {"POINT INFLOW", "point_inflow", &ModelState::point_inflow},
  {"POINT OUTFLOW", "point_outflow", &ModelState::point_outflow},
  {"JUNCTION INFLOW", "junction_inflow", &ModelState::junction_inflow},
  {"JUNCTION OUTFLOW", "junction_outflow", &ModelState::junction_outflow},
  {"CHANNEL REAERATION", "channel_reaeration", &ModelState::channel_reaeration},
  {"QUALITY FLOW", "quality_flow", &ModelState::quality_flow},
  {"CONCENTRATION", "conc", &ModelState::conc},
  {"NONPOINT LOAD", "np_load", &ModelState::np_load},
  {"INFLOW CONCENTRATION", "inflow_conc", &ModelState::inflow_conc},
  {"POINT SOURCE CONCENTRATION", "point_conc", &ModelState::point_conc},
  {"COEFFICIENT LOWER", "coef_lower", &ModelState::coef_lower},
  {"COEFFICIENT DIAGONAL", "coef_diag", &ModelState::coef_diag},
  {"COEFFICIENT UPPER", "coef_upper", &ModelState::coef_upper},
  {"COEFFICIENT LOAD", "coef_load", &ModelState::coef_load},
  {"PREDICTED CBOD", "pred_cbod", &ModelState::pred_cbod},
  {"PREDICTED NBOD", "pred_nbod", &ModelState::pred_nbod},
  {"PREDICTED NO3", "pred_no3", &ModelState::pred_no3},
  {"PREDICTED DO", "pred_do", &ModelState::pred_do},
  {"PREDICTED SALINITY", "pred_salinity", &ModelState::pred_salinity},
  {"PREDICTED TDS", "pred_tds", &ModelState::pred_tds},
  {"PREDICTED CONS", "pred_cons", &ModelState::pred_cons},
  {"PREDICTED CHLORIDE", "pred_chloride", &ModelState::pred_chloride},
  {"PREDICTED SULFATE", "pred_sulfate", &ModelState::pred_sulfate},
  }};
  return all;
}

int first_non_finite(const RealArray& values, int count) {
  // A real is an infinity or NaN exactly when all its exponent bits are set. One pass that
  // the compiler vectorises tells whether there is any; only then is the first one sought.
  constexpr std::uint32_t kExponent = 0x7f800000u;
  count = std::min(count, RealArray::capacity());
  const float* v = values.data();
  std::uint32_t any = 0;
  for (int i = 0; i < count; ++i) any |= static_cast<std::uint32_t>((std::bit_cast<std::uint32_t>(v[i]) & kExponent) == kExponent);
  if (any == 0) return 0;
  for (int j = 1; j <= count; ++j)
    if (!std::isfinite(values[j])) return j;
  return 0;
}

namespace {

// The first junction whose value derived by `value` is not finite, or 0. A template, so that
// the derivation is inlined into the loop instead of called per junction.
template <class Value>
int first_non_finite_derived(const ModelState& s, Value value) {
  for (int j = 1; j <= s.n_junctions; ++j)
    if (!std::isfinite(value(j))) return j;
  return 0;
}

// The arrays that only the network data, SETUP and the flow step write; a quality group reads
// them at most (its start values and loads are read, its result goes to a prediction).
using S = ModelState;
constexpr RealArray S::*kUnchangedByGroups[] = {
    &S::channel_mile,     &S::depth_coef_d,     &S::depth_exp_e,        &S::depth_const_f,
    &S::width_coef_a,     &S::width_exp_b,      &S::width_const_c,      &S::tidal_velocity,
    &S::nonpoint_inflow,  &S::nonpoint_outflow, &S::init_cbod,          &S::init_nbod,
    &S::init_no3,         &S::init_do,          &S::init_salinity,      &S::init_tds,
    &S::init_cons,        &S::init_chloride,    &S::init_sulfate,       &S::np_load_cbod,
    &S::np_load_nbod,     &S::np_load_no3,      &S::np_load_do,         &S::np_load_salinity,
    &S::np_load_tds,      &S::np_load_cons,     &S::np_load_chloride,   &S::np_load_sulfate,
    &S::channel_width,    &S::advective_velocity, &S::travel_time,      &S::point_outflow,
};

// For each array of model_arrays(), whether a group step's check scans it.
const std::array<bool, 75>& checked_after_group_step() {
  static const std::array<bool, 75> checked = [] {
    std::array<bool, 75> c{};
    for (std::size_t i = 0; i < c.size(); ++i)
      c[i] = std::find(std::begin(kUnchangedByGroups), std::end(kUnchangedByGroups), model_arrays()[i].array) ==
             std::end(kUnchangedByGroups);
    return c;
  }();
  return checked;
}

}  // namespace

void NUMCK(const ModelState& s, Run& run, int& nerror, CheckedArrays which) {
  if (s.n_junctions < 1 || s.n_junctions > kCapacity) return;  // no network set up yet
  // One error for the first value found: the earliest array names the cause, the others only
  // follow from it, and the run ends either way.
  auto overflow = [&](std::string_view name, int j) {
    ++nerror;
    report_then_window(run, layout("(' ***** NUMERIC OVERFLOW IN ',A,' AT JUNCTION',I5)"), {name, j});
  };
  const auto& arrays = model_arrays();
  const auto& scanned = checked_after_group_step();
  for (std::size_t i = 0; i < arrays.size(); ++i) {
    if (which == CheckedArrays::group_step && !scanned[i]) continue;
    if (int j = first_non_finite(s.*arrays[i].array, s.n_junctions)) return overflow(arrays[i].name, j);
  }
  // Values the outputs derive from the arrays as they write them: the river kilometres of the
  // plot files, the summary and the profiles, and the total nitrogen of the plot files.
  if (int j = first_non_finite_derived(s, [&](int k) { return s.junction_mile[k] * 1.609f; }))
    return overflow("RIVER KILOMETRE", j);
  if (int j = first_non_finite_derived(s, [&](int k) { return s.pred_nbod[k] + s.pred_no3[k]; }))
    return overflow("TOTAL NITROGEN", j);
}

}  // namespace halveron::model
