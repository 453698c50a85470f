#include "model/solver.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "model/constituents.h"
#include "model/messages.h"

namespace halveron::model {

namespace {

constexpr float kSecondsPerDay = 86400.0f;

// First-order loss coefficient K (cfs) and source S (cfs times mg/L) of junction j.
struct Rates {
  float loss = 0;
  float source = 0;
};

Rates rates(const ModelState& s, Kinetics kinetics, int j) {
  const float v = s.junction_volume[j];
  const float a = s.surface_area[j];
  Rates k;
  if (kinetics == Kinetics::oxygen) {
    k.loss = s.net_evaporation[j] * a + (s.reaeration_rate[j] * v) / kSecondsPerDay;
    // 3.28075 turns g O2 per sq m per day, over sq ft, into mg/L times cu ft per day.
    const float benthic = (((s.photosynthesis[j] - s.respiration[j]) - s.sod[j]) * a * 3.28075f) / kSecondsPerDay;
    const float demand = ((s.reaeration_rate[j] * s.do_saturation[j]) - (s.cbod_decay_rate[j] * s.pred_cbod[j])) -
                         (s.nbod_decay_rate[j] * s.pred_nbod[j] * s.nbod_o2_ratio);
    k.source = benthic + (demand * v) / kSecondsPerDay;
  } else if (kinetics == Kinetics::cbod) {
    k.loss = ((s.cbod_decay_rate[j] + s.cbod_settling_rate[j]) * v) / kSecondsPerDay;
  } else if (kinetics == Kinetics::nitrogenous) {
    k.loss = ((s.nbod_decay_rate[j] + s.nbod_settling_rate[j]) * v) / kSecondsPerDay;
  } else if (kinetics == Kinetics::nitrate) {
    // Nitrate is produced by the decay of the nitrogenous group solved before it.
    k.source = ((s.nbod_decay_rate[j] * s.pred_nbod[j]) * v) / kSecondsPerDay;
  }
  return k;
}

void outside_terms(ModelState& s, Kinetics kinetics, int j) {
  const Rates k = rates(s, kinetics, j);
  s.coef_load[j] = s.junction_inflow[j] * s.inflow_conc[j] + k.source;
  s.coef_diag[j] = -(s.junction_outflow[j] + k.loss);
}

// Dispersive exchange of channel c with its two junctions, in cfs.
float exchange(const ModelState& s, int c) { return (s.channel_area[c] * s.dispersion[c]) / s.section_length_ft; }

// Upwind transport through the channel below junction j (channel j-1).
void downstream_channel(ModelState& s, int j) {
  const int c = j - 1;
  const float q = s.channel_flow[c];
  const float e = exchange(s, c);
  if (q >= 0) {
    s.coef_lower[j] = std::fabs(q) + e;
    s.coef_diag[j] = s.coef_diag[j] - e;
  } else {
    s.coef_lower[j] = e;
    s.coef_diag[j] = (s.coef_diag[j] - std::fabs(q)) - e;
  }
}

// Upwind transport through the channel above junction j (channel j). Row 1 has no lower
// neighbour, so its upper coefficient is kept in coef_lower(1).
void upstream_channel(ModelState& s, int j) {
  const int c = j;
  const float q = s.channel_flow[c];
  const float e = exchange(s, c);
  float coefficient;
  if (q <= 0) {
    coefficient = std::fabs(q) + e;
    s.coef_diag[j] = s.coef_diag[j] - e;
  } else {
    coefficient = e;
    s.coef_diag[j] = (s.coef_diag[j] - std::fabs(q)) - e;
  }
  if (j == 1) {
    s.coef_lower[1] = coefficient;
  } else {
    s.coef_upper[j] = coefficient;
  }
}

using Work = std::array<float, kCapacity + 1>;  // indexed 1..n_junctions like the state

}  // namespace

void build_mass_balance(ModelState& s, Run& run, int& nerror) {
  const int nj = s.n_junctions;
  const Constituent* group = find_constituent(s.group_code);
  const Kinetics kinetics = group != nullptr ? group->kinetics : Kinetics::conservative;
  for (int j = 2; j <= s.n_channels; ++j) {
    outside_terms(s, kinetics, j);
    downstream_channel(s, j);
    upstream_channel(s, j);
  }
  if (nj >= 2) {
    outside_terms(s, kinetics, nj);
    downstream_channel(s, nj);
    outside_terms(s, kinetics, 1);
    upstream_channel(s, 1);
  }
  const int before = nerror;
  check_divisors(s, run, nerror);
  if (nerror > before) messages::zero_divisor(run, s.group_code);
}

void check_divisors(ModelState& s, Run& run, int& nerror) {
  for (int j = 1; j <= s.n_junctions; ++j) {
    if (s.coef_diag[j] == 0.0f) {
      ++nerror;
      messages::zero_pivot(run, j);
    }
  }
}

void solve_tridiagonal(ModelState& s, Run& run, int& nerror) {
  const int nj = s.n_junctions;
  if (nj < 2) return;
  Work r{}, l{}, d{}, u{}, w{}, y{}, x{};
  std::array<bool, kCapacity + 1> fixed{};
  for (int k = 1; k <= s.n_fixed; ++k) {
    const int j = s.fixed_junction[k];
    if (j >= 1 && j <= nj) fixed[static_cast<std::size_t>(j)] = true;
  }

  // Each row divided by its diagonal: l x(j-1) - x(j) + u x(j+1) = r. The quotients of fixed
  // rows are dropped, so the loops divide without a branch and the compiler vectorises them.
  for (int j = 1; j <= nj; ++j) {
    d[j] = -1.0f;
    const float q = s.coef_load[j] / s.coef_diag[j];
    r[j] = fixed[j] ? r[j] : q;
  }
  for (int j = 2; j <= nj; ++j) {
    const float q = -(s.coef_lower[j] / s.coef_diag[j]);
    l[j] = fixed[j] ? l[j] : q;
  }
  u[1] = -(s.coef_lower[1] / s.coef_diag[1]);
  for (int j = 2; j <= s.n_channels; ++j) {
    const float q = -(s.coef_upper[j] / s.coef_diag[j]);
    u[j] = fixed[j] ? u[j] : q;
  }
  u[nj] = 0.0f;

  // Fixed junctions become identity rows; their value moves to the right side of the row below.
  if (fixed[1]) {
    r[1] = -s.conc[1];
    u[1] = 0.0f;
  }
  for (int j = 2; j <= s.n_channels; ++j) {
    for (int k = 1; k <= s.n_fixed; ++k) {
      if (s.fixed_junction[k] != j) continue;
      r[j] = -s.conc[j];
      r[j - 1] = r[j - 1] - u[j - 1] * s.conc[j];
      u[j - 1] = 0.0f;
      u[j] = 0.0f;
      l[j] = 0.0f;
    }
  }

  // Forward elimination, the pivots and the right side in one pass: their two chains of
  // divisions overlap. A zero (or overflowed) pivot is reported like a zero diagonal and
  // leaves conc as it was, so no undefined value reaches a report.
  w[1] = d[1];
  y[1] = r[1] / w[1];
  for (int j = 2; j <= nj; ++j) {
    w[j] = d[j] - (l[j] * u[j - 1]) / w[j - 1];
    if (w[j] == 0.0f || !std::isfinite(w[j])) {
      ++nerror;
      messages::zero_pivot(run, j);
      messages::zero_divisor(run, s.group_code);
      return;
    }
    y[j] = (r[j] - l[j] * y[j - 1]) / w[j];
  }

  // Back substitution; a fixed last junction keeps its value.
  x[nj] = fixed[static_cast<std::size_t>(nj)] ? s.conc[nj] : y[nj];
  for (int i = nj - 1; i >= 1; --i) x[i] = y[i] - (u[i] * x[i + 1]) / w[i];

  for (int j = 1; j <= nj; ++j) {
    if (!std::isfinite(x[j])) {
      ++nerror;
      messages::zero_pivot(run, j);
      messages::zero_divisor(run, s.group_code);
      return;
    }
  }
  for (int j = 1; j <= nj; ++j) s.conc[j] = x[j];
}

float oxygen_saturation(float temp_c, float salinity) {
  const float tk = temp_c + 273.15f;
  const float tk2 = tk * tk;
  const float salinity_term = ((0.017674f - 10.754f / tk) + 2140.7f / tk2) * salinity;
  const float fresh =
      (((157570.1f / tk - 139.34411f) - 66423080.0f / tk2) + 12438000000.0f / (tk2 * tk)) - 862194900000.0f / (tk2 * tk2);
  return std::exp(fresh - salinity_term);
}

}  // namespace halveron::model
