#pragma once
// The text a calibration prints and the table it writes: formatting only, from the result.

#include <array>
#include <string>
#include <vector>

#include "engine/analysis/calibration.h"
#include "graphics/graphics_state.h"

namespace halveron::engine {

// What a unit was compared with, for the heading of a calibration of several.
struct CalibrationSource {
  std::string unit;  // its label
  std::string deck;  // the deck's file as given (a network's reach: the deck the network names)
  std::string obs;   // its measured data as given; empty: none
};

struct CalibrationHeading {
  std::string deck;  // a deck alone; with several units the members' files as given, joined
  std::string obs;
  std::vector<CalibrationSource> sources;  // with several units: one per unit
  engine::FitMethod method = engine::FitMethod::local;
  std::uint64_t seed = 1;
  int jobs = 0;  // as asked; 0: one per core
  std::array<std::string, graphics::kPlotRecords + 1> labels;  // of the plot records
};

// Goodness of fit before and after, the fitted values with standard errors, intervals and
// correlations, warnings, the model runs and why the fit stopped.
std::string calibration_report(const CalibrationHeading& heading, const engine::CalibrationResult& result);

}  // namespace halveron::engine
