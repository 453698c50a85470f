#pragma once
// What a global sensitivity analysis hands the user: the table of indices sorted by
// importance, the CSV of every output's indices and the chart. Text and data only; the
// caller writes the files.

#include <string>

#include "engine/analysis/global_sensitivity.h"
#include "graphics/sensitivity_chart.h"

namespace halveron::engine {

// The headline output's indices from most to least important, with the sum of S1 (Sobol),
// the second-order pairs when computed, and the runs made and failed.
std::string sensitivity_table(const SensitivityResult& result);

// One row per parameter (per junction and parameter for a record along the river, which then
// starts with junction,river_mile). Sobol: parameter,s1,s1_low,s1_high,st,st_low,st_high, then
// s2_CODE for each code with second order; Morris: parameter,mu_star,mu,sigma. Parameters in
// file order; blank where a value is missing.
std::string sensitivity_csv(const SensitivityResult& result);

// Sobol bars or the Morris scatter for a single output; for a record along the river the
// index (S1 or mu*) of the six most important parameters stacked, the rest as one layer.
graphics::SensitivityChart sensitivity_chart(const SensitivityResult& result);

}  // namespace halveron::engine
