#pragma once
// The distributions file the analysis benchmarks vary: every code of the sensitivity table,
// per-cent codes normal with a 10 % spread, TEMP normal with one degree.

#include <string>

#include "model/sensitivity_codes.h"

namespace halveron::bench {

inline std::string every_code_distributions() {
  std::string distributions = "! every parameter of the sensitivity table\n";
  for (const auto& c : model::kSensitivityCodes) {
    if (model::find_sensitivity_code(c.code) == nullptr) continue;
    distributions += std::string(c.code) + (c.unit == model::SensitivityUnit::degrees ? " normal 0 1\n" : " normal 0 10\n");
  }
  return distributions;
}

}  // namespace halveron::bench
