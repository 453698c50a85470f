#include "model/numeric_check.h"

#include <cmath>

namespace halveron::model {

using records::layout;

const std::array<NamedArray, 75>& model_arrays() {
  static const std::array<NamedArray, 75> all = {{
  {"JUNCTION MILE", &ModelState::junction_mile},
  {"CHANNEL MILE", &ModelState::channel_mile},
  {"DEPTH COEF D", &ModelState::depth_coef_d},
  {"DEPTH EXP E", &ModelState::depth_exp_e},
  {"DEPTH CONST F", &ModelState::depth_const_f},
  {"WIDTH COEF A", &ModelState::width_coef_a},
  {"WIDTH EXP B", &ModelState::width_exp_b},
  {"WIDTH CONST C", &ModelState::width_const_c},
  {"TIDAL VELOCITY", &ModelState::tidal_velocity},
  {"DISPERSION", &ModelState::dispersion},
  {"WATER TEMP", &ModelState::water_temp},
  {"NET EVAPORATION", &ModelState::net_evaporation},
  {"PHOTOSYNTHESIS", &ModelState::photosynthesis},
  {"RESPIRATION", &ModelState::respiration},
  {"SOD", &ModelState::sod},
  {"CBOD DECAY RATE", &ModelState::cbod_decay_rate},
  {"NBOD DECAY RATE", &ModelState::nbod_decay_rate},
  {"CBOD SETTLING RATE", &ModelState::cbod_settling_rate},
  {"NBOD SETTLING RATE", &ModelState::nbod_settling_rate},
  {"REAERATION RATE", &ModelState::reaeration_rate},
  {"DO SATURATION", &ModelState::do_saturation},
  {"ESCAPE COEF", &ModelState::escape_coef},
  {"BED SLOPE", &ModelState::bed_slope},
  {"NONPOINT INFLOW", &ModelState::nonpoint_inflow},
  {"NONPOINT OUTFLOW", &ModelState::nonpoint_outflow},
  {"POINT INFLOW", &ModelState::point_inflow},
  {"POINT OUTFLOW", &ModelState::point_outflow},
  {"JUNCTION INFLOW", &ModelState::junction_inflow},
  {"JUNCTION OUTFLOW", &ModelState::junction_outflow},
  {"CHANNEL FLOW", &ModelState::channel_flow},
  {"CHANNEL DEPTH", &ModelState::channel_depth},
  {"CHANNEL WIDTH", &ModelState::channel_width},
  {"CHANNEL AREA", &ModelState::channel_area},
  {"ADVECTIVE VELOCITY", &ModelState::advective_velocity},
  {"MEAN VELOCITY", &ModelState::mean_velocity},
  {"SURFACE AREA", &ModelState::surface_area},
  {"JUNCTION VOLUME", &ModelState::junction_volume},
  {"TRAVEL TIME", &ModelState::travel_time},
  {"INITIAL CBOD", &ModelState::init_cbod},
  {"INITIAL NBOD", &ModelState::init_nbod},
  {"INITIAL NO3", &ModelState::init_no3},
  {"INITIAL DO", &ModelState::init_do},
  {"INITIAL SALINITY", &ModelState::init_salinity},
  {"INITIAL TDS", &ModelState::init_tds},
  {"INITIAL CONS", &ModelState::init_cons},
  {"INITIAL CHLORIDE", &ModelState::init_chloride},
  {"INITIAL SULFATE", &ModelState::init_sulfate},
  {"NONPOINT LOAD CBOD", &ModelState::np_load_cbod},
  {"NONPOINT LOAD NBOD", &ModelState::np_load_nbod},
  {"NONPOINT LOAD NO3", &ModelState::np_load_no3},
  {"NONPOINT LOAD DO", &ModelState::np_load_do},
  {"NONPOINT LOAD SALINITY", &ModelState::np_load_salinity},
  {"NONPOINT LOAD TDS", &ModelState::np_load_tds},
  {"NONPOINT LOAD CONS", &ModelState::np_load_cons},
  {"NONPOINT LOAD CHLORIDE", &ModelState::np_load_chloride},
  {"NONPOINT LOAD SULFATE", &ModelState::np_load_sulfate},
  {"CONC", &ModelState::conc},
  {"NP LOAD", &ModelState::np_load},
  {"INFLOW CONC", &ModelState::inflow_conc},
  {"POINT CONC", &ModelState::point_conc},
  {"COEFFICIENT LOWER", &ModelState::coef_lower},
  {"COEFFICIENT DIAG", &ModelState::coef_diag},
  {"COEFFICIENT UPPER", &ModelState::coef_upper},
  {"COEFFICIENT LOAD", &ModelState::coef_load},
  {"CHANNEL REAERATION", &ModelState::channel_reaeration},
  {"QUALITY FLOW", &ModelState::quality_flow},
  {"PREDICTED CBOD", &ModelState::pred_cbod},
  {"PREDICTED NBOD", &ModelState::pred_nbod},
  {"PREDICTED NO3", &ModelState::pred_no3},
  {"PREDICTED DO", &ModelState::pred_do},
  {"PREDICTED SALINITY", &ModelState::pred_salinity},
  {"PREDICTED TDS", &ModelState::pred_tds},
  {"PREDICTED CONS", &ModelState::pred_cons},
  {"PREDICTED CHLORIDE", &ModelState::pred_chloride},
  {"PREDICTED SULFATE", &ModelState::pred_sulfate},
  }};
  return all;
}

int first_non_finite(const RealArray& values, int count) {
  for (int j = 1; j <= count; ++j)
    if (!std::isfinite(values[j])) return j;
  return 0;
}

void NUMCK(const ModelState& s, Run& run, int& nerror) {
  // One error for the first array found: the run ends with it either way.
  if (s.n_junctions < 1 || s.n_junctions > kCapacity) return;  // no network set up yet
  for (const auto& a : model_arrays()) {
    if (int j = first_non_finite(s.*a.array, s.n_junctions)) {
      ++nerror;
      report_then_window(run, layout("(' ***** NUMERIC OVERFLOW IN ',A,' AT JUNCTION',I5)"), {a.name, j});
      return;  // the earliest array names the cause; the others only follow from it
    }
  }
}

}  // namespace halveron::model
