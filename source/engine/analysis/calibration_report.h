#pragma once
// The text a calibration prints and the table it writes: formatting only, from the result.

#include <array>
#include <string>

#include "engine/analysis/calibration.h"
#include "graphics/graphics_state.h"

namespace halveron::engine {

struct CalibrationHeading {
  std::string deck;
  std::string obs;
  engine::FitMethod method = engine::FitMethod::local;
  std::uint64_t seed = 1;
  int jobs = 0;  // as asked; 0: one per core
  std::array<std::string, graphics::kPlotRecords + 1> labels;  // of the plot records
};

// Goodness of fit before and after, the fitted values with standard errors, intervals and
// correlations, warnings, the model runs and why the fit stopped.
std::string calibration_report(const CalibrationHeading& heading, const engine::CalibrationResult& result);

}  // namespace halveron::engine
