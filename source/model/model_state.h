#pragma once
// The one record of the model: network geometry, every per-junction and per-channel
// input of the deck, the hydraulic and kinetic quantities derived from them, the
// working arrays of the group being solved, the predictions and the run scalars.
// Junction 1 is the downstream end; channel i joins junctions i and i+1.

#include <string>

#include "model/one_based.h"

namespace halveron::model {

// Every junction and channel array of the state. A run starts from a freshly constructed
// set (set_up_run assigns one), so an array added here needs no list to be cleared; the table of
// the arrays (state_arrays.h) must name it, which the build checks.
struct StateArrays {
  // Geometry.
  RealArray junction_mile;
  RealArray channel_mile;

  // Deck inputs (interpolated onto junctions or channels).
  RealArray depth_coef_d, depth_exp_e, depth_const_f;
  RealArray width_coef_a, width_exp_b, width_const_c;
  RealArray tidal_velocity;   // ft/s
  RealArray dispersion;       // sq ft/s
  RealArray water_temp;       // deg C
  RealArray net_evaporation;
  RealArray photosynthesis, respiration, sod;  // g O2/sq m/day
  RealArray cbod_decay_rate, nbod_decay_rate;  // 1/day
  RealArray cbod_settling_rate, nbod_settling_rate;
  RealArray reaeration_rate;
  RealArray do_saturation;
  RealArray escape_coef;      // 1/ft
  RealArray bed_slope;        // ft/ft
  RealArray nonpoint_inflow, nonpoint_outflow;

  // Flows and hydraulics.
  RealArray point_inflow, point_outflow;
  RealArray junction_inflow, junction_outflow;
  RealArray channel_flow;     // cfs, positive towards higher junction numbers
  RealArray channel_depth, channel_width, channel_area;
  RealArray advective_velocity, mean_velocity;
  RealArray surface_area, junction_volume;
  RealArray travel_time;      // days

  // Initial concentrations and nonpoint loads (lb/day/mile).
  RealArray init_cbod, init_nbod, init_no3, init_do, init_salinity, init_tds, init_cons,
      init_chloride, init_sulfate;
  RealArray np_load_cbod, np_load_nbod, np_load_no3, np_load_do, np_load_salinity, np_load_tds,
      np_load_cons, np_load_chloride, np_load_sulfate;

  // Predicted concentrations.
  RealArray pred_cbod, pred_nbod, pred_no3, pred_do, pred_salinity, pred_tds, pred_cons,
      pred_chloride, pred_sulfate;

  // Working arrays of the group being solved.
  RealArray conc, np_load, inflow_conc, point_conc;
  RealArray coef_lower, coef_diag, coef_upper, coef_load;
  OneBased<int> fixed_junction{};
  RealArray channel_reaeration;  // per channel, 1/day at 20 deg C
  RealArray quality_flow;        // per junction, flows of the quality cards
};

struct ModelState : StateArrays {
  // Network and run scalars.
  float rm_downstream = 0;
  float rm_upstream = 0;
  float rm_fall_line = 0;
  int n_sections_in = 0;
  int n_channels = 0;
  int n_junctions = 0;
  float section_length = 0;     // miles
  float section_length_ft = 0;  // feet
  float feet_per_mile = 0;
  int line_no = 0;                   // deck lines read in this run, comments included
  std::string card = std::string(80, ' ');   // the deck line read last
  std::string title = std::string(80, ' ');
  int sens_run = 0;                  // 0 in the base run, k in the k-th sensitivity run
  int exponential_format = 0;        // 1 exponential, 0 decimal report tables
  bool print_input_data = false;
  bool print_hydraulics = false;
  bool print_load_inputs = false;
  bool print_predictions = false;
  std::string group_code = std::string(4, ' ');
  std::string cons_code = std::string(4, ' ');
  float nbod_o2_ratio = 0;
  int n_fixed = 0;
  // The fixed junctions of the DO group, kept when a later group reuses fixed_junction.
  OneBased<int> fixed_do_junction{};
  int n_fixed_do = 0;
  int reaeration_option = 0;
  std::string reaeration_name = std::string(40, ' ');
  float minimum_kl = 0;
  float theta_reaeration = 0;
  bool compute_dosat = false;
  OneBased<bool, 13> modelled{};
  OneBased<float, 80> sens_factor{};

  // Temperature coefficients of the rates given at 20 deg C.
  float theta_cbod_decay = 0;
  float theta_nbod_decay = 0;
  float theta_sod = 0;
  float theta_photo = 0;
  float theta_resp = 0;
  float theta_cbod_settling = 0;
  float theta_nbod_settling = 0;
};

}  // namespace halveron::model
