#include "model/reaeration.h"

#include <cmath>
#include <string_view>

#include "model/messages.h"
#include "model/report_tables.h"
#include "model/sensitivity_codes.h"

namespace halveron::model {

using records::layout;

namespace {

// The channel's mean velocity U (ft/s) and depth H (ft), as the equations use them.
float u_of(const ModelState& s, int i) { return s.mean_velocity[i]; }
float h_of(const ModelState& s, int i) { return s.channel_depth[i]; }

// Escape coefficient times the bed fall over one section, over the time spent at junction i.
// Without flow no time can be computed; the rate is then 0 and the floor decides.
float tsivoglou(const ModelState& s, int i) {
  if (s.channel_flow[i] == 0.0f) return 0.0f;
  const float t = std::fabs(s.junction_volume[i] / (s.channel_flow[i] * 86400.0f));
  if (t == 0.0f) return 0.0f;
  return ((s.section_length_ft * s.escape_coef[i]) * s.bed_slope[i]) / t;
}

constexpr ReaerationEquation kEquations[] = {
    {2, "CHURCHILL AND BUCKINGHAM", true,
     [](const ModelState& s, int i) { return (std::pow(u_of(s, i), 0.97f) * 11.6f) / std::pow(h_of(s, i), 1.67f); }},
    {3, "OCONNOR-DOBBINS", true,
     [](const ModelState& s, int i) { return (std::sqrt(u_of(s, i)) * 12.9f) / std::pow(h_of(s, i), 1.5f); }},
    {4, "OWENS EDWARDS AND GIBBS <5FPS", true,
     [](const ModelState& s, int i) { return (std::pow(u_of(s, i), 0.67f) * 21.7f) / std::pow(h_of(s, i), 1.85f); }},
    {6, "LANGBEIN AND DURHAM", true,
     [](const ModelState& s, int i) { return (u_of(s, i) * 7.6f) / std::pow(h_of(s, i), 1.33f); }},
    {8, "TSIVOGOLOU", false, tsivoglou},
    {11, "TEXAS", true,
     [](const ModelState& s, int i) { return (std::pow(u_of(s, i), 0.273f) * 4.022f) / std::pow(h_of(s, i), 0.894f); }},
    {15, "VELDANICA", true,
     [](const ModelState& s, int i) { return (((u_of(s, i) * 6.56f) + 1.0f) / h_of(s, i)) * 2.18f; }},
    {17, "ISAACS AND GAUDY", true,
     [](const ModelState& s, int i) { return (u_of(s, i) * 8.62f) / std::pow(h_of(s, i), 1.5f); }},
};

// Rate of channel i at 20 deg C (1/day); no depth: the flow group has stopped the run already.
float channel_rate(const ModelState& s, const ReaerationEquation& e, int i) {
  if (e.needs_depth && s.channel_depth[i] <= 0.0f) return 0.0f;
  return e.rate(s, i);
}

void set_name(ModelState& s, std::string_view name) { s.reaeration_name = records::fixed(name, 40); }

void compute_channel_rates(ModelState& s, Run& run, int& nerror) {
  const int option = s.reaeration_option;
  const ReaerationEquation* equation = find_reaeration_equation(option);
  if (equation != nullptr && s.n_channels >= 1) set_name(s, equation->name);  // once, not per channel
  for (int i = 1; i <= s.n_channels; ++i) {
    float rate = 0.0f;
    if (equation != nullptr) {
      rate = channel_rate(s, *equation, i);
    } else {
      ++nerror;
      if (nerror == 1) {
        messages::invalid_reaeration_option(run, option);
      }
    }
    // The floor is the rate a surface transfer of minimum_kl ft/day gives over the depth; a
    // channel without depth has already stopped the run in the flow group.
    const float h = s.channel_depth[i];
    const float floor = h > 0.0f ? s.minimum_kl / h : 0.0f;
    s.channel_reaeration[i] = floor > rate ? floor : rate;
  }
}

void channels_to_junctions(ModelState& s) {
  s.reaeration_rate[s.n_junctions] = s.channel_reaeration[s.n_channels];
  s.reaeration_rate[1] = s.channel_reaeration[1];
  for (int j = 2; j <= s.n_channels; ++j) {
    s.reaeration_rate[j] = (s.channel_reaeration[j - 1] + s.channel_reaeration[j]) * 0.5f;
  }
}

void temperature_correction(ModelState& s, Run& run, int& nerror) {
  for (int j = 1; j <= s.n_junctions; ++j) {
    if (s.theta_reaeration > 0.0f) {
      s.reaeration_rate[j] = std::pow(s.theta_reaeration, s.water_temp[j] - 20.0f) * s.reaeration_rate[j];
    } else if (s.do_saturation[j] > 0.0f) {
      s.reaeration_rate[j] = (std::exp(2.20739f - 0.0059f * s.pred_salinity[j]) * s.reaeration_rate[j]) / s.do_saturation[j];
    } else {
      // Dividing by a saturation of zero would put an infinite rate into the oxygen balance.
      ++nerror;
      messages::zero_oxygen_saturation(run, j);
    }
  }
}

}  // namespace

std::span<const ReaerationEquation> reaeration_equations() { return kEquations; }

const ReaerationEquation* find_reaeration_equation(int option) {
  for (const ReaerationEquation& e : kEquations) {
    if (e.option == option) return &e;
  }
  return nullptr;
}

void compute_reaeration(ModelState& s, Run& run, int& nerror) {
  if (s.reaeration_option <= 0) {
    set_name(s, "MANUALLY INPUT RATES");  // input rates are used as given, never floored
  } else {
    compute_channel_rates(s, run, nerror);
    channels_to_junctions(s);
  }
  temperature_correction(s, run, nerror);
  // The REAER sensitivity factor scales the final junction rates, computed or input alike, so a
  // sensitivity run on reaeration changes the oxygen balance.
  for (int j = 1; j <= s.n_junctions; ++j) s.reaeration_rate[j] = s.reaeration_rate[j] * s.sens_factor[sensitivity_slot("REAER")];

  if (s.print_hydraulics) {
    to_report(run,
              layout("(/,10('*'),5X,'COMPUTED REAERATION RATES (1/DAY) USING ',A,' EQUATION AND TEMPERATURE CORRECTED',5X,10('*'))"),
              {records::trimmed(s.reaeration_name)});
    write_report_table(s, run, "JUNC", s.n_junctions, s.junction_mile, s.reaeration_rate);
  }
}

}  // namespace halveron::model
