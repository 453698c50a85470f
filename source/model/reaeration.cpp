#include "model/reaeration.h"

#include <cmath>
#include <string_view>

#include "model/report_tables.h"

namespace halveron::model {

using records::layout;

namespace {

struct Equation {
  int option;
  std::string_view name;
};

constexpr Equation kEquations[] = {
    {2, "CHURCHILL AND BUCKINGHAM"}, {3, "OCONNOR-DOBBINS"}, {4, "OWENS EDWARDS AND GIBBS <5FPS"},
    {6, "LANGBEIN AND DURHAM"},      {8, "TSIVOGOLOU"},      {11, "TEXAS"},
    {15, "VELDANICA"},               {17, "ISAACS AND GAUDY"},
};

const Equation* find_equation(int option) {
  for (const Equation& e : kEquations) {
    if (e.option == option) return &e;
  }
  return nullptr;
}

// Rate of channel i at 20 deg C (1/day) by the selected equation; U in ft/s, H in ft.
float channel_rate(const ModelState& s, int option, int i) {
  const float u = s.mean_velocity[i];
  const float h = s.channel_depth[i];
  if (h <= 0.0f && option != 8) return 0.0f;  // no depth: the flow group has stopped the run already
  switch (option) {
    case 2: return (std::pow(u, 0.97f) * 11.6f) / std::pow(h, 1.67f);
    case 3: return (std::sqrt(u) * 12.9f) / std::pow(h, 1.5f);
    case 4: return (std::pow(u, 0.67f) * 21.7f) / std::pow(h, 1.85f);
    case 6: return (u * 7.6f) / std::pow(h, 1.33f);
    case 8: {
      // Escape coefficient times the bed fall over one section, over the time spent at junction i.
      // Without flow no time can be computed; the rate is then 0 and the floor decides.
      if (s.channel_flow[i] == 0.0f) return 0.0f;
      const float t = std::fabs(s.junction_volume[i] / (s.channel_flow[i] * 86400.0f));
      if (t == 0.0f) return 0.0f;
      return ((s.section_length_ft * s.escape_coef[i]) * s.bed_slope[i]) / t;
    }
    case 11: return (std::pow(u, 0.273f) * 4.022f) / std::pow(h, 0.894f);
    case 15: return (((u * 6.56f) + 1.0f) / h) * 2.18f;
    case 17: return (u * 8.62f) / std::pow(h, 1.5f);
    default: return 0.0f;
  }
}

void set_name(ModelState& s, std::string_view name) { s.reaeration_name = records::fixed(name, 40); }

void compute_channel_rates(ModelState& s, Run& run, int& nerror) {
  const int option = s.reaeration_option;
  const Equation* equation = find_equation(option);
  for (int i = 1; i <= s.n_channels; ++i) {
    float rate = 0.0f;
    if (equation != nullptr) {
      set_name(s, equation->name);
      rate = channel_rate(s, option, i);
    } else {
      ++nerror;
      if (nerror == 1) {
        report_then_window(run, layout("(' ***** INVALID REAERATION OPTION (',I2,') SPECIFIED')"), {option});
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
      report_then_window(run, layout("(' ***** ZERO OXYGEN SATURATION AT JUNCTION ',I4,': REAERATION NOT CORRECTED')"),
                         {j});
    }
  }
}

}  // namespace

void REAERC(ModelState& s, Run& run, int& nerror) {
  if (s.reaeration_option <= 0) {
    set_name(s, "MANUALLY INPUT RATES");  // input rates are used as given, never floored
  } else {
    compute_channel_rates(s, run, nerror);
    channels_to_junctions(s);
  }
  temperature_correction(s, run, nerror);
  // The REAER sensitivity factor scales the final junction rates, computed or input alike, so a
  // sensitivity run on reaeration changes the oxygen balance.
  for (int j = 1; j <= s.n_junctions; ++j) s.reaeration_rate[j] = s.reaeration_rate[j] * s.sens_factor[16];

  if (s.print_hydraulics) {
    to_report(run,
              layout("(/,10('*'),5X,'COMPUTED REAERATION RATES (1/DAY) USING ',A,' EQUATION AND TEMPERATURE CORRECTED',5X,10('*'))"),
              {records::trimmed(s.reaeration_name)});
    OUTGO(s, run, "JUNC", s.n_junctions, s.junction_mile, s.reaeration_rate);
  }
}

}  // namespace halveron::model
