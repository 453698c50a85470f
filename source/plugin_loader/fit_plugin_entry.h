#pragma once
// The entry table of the fit plugin (libhalveron_fit.so, installed beside the program): the
// two least-squares fits, which need the numerical libraries (Ceres, NLopt, LAPACK, ...). The
// command-line program loads it on the first calibration only, so that it starts without them.

#include "engine/analysis/least_squares.h"

namespace halveron::plugin {

inline constexpr int kFitPluginAbi = 1;  // raised whenever the table or least_squares.h changes
inline constexpr const char* kFitPluginFile = "libhalveron_fit.so";
inline constexpr const char* kFitPluginSymbol = "halveron_fit_plugin";

struct FitPluginEntry {
  int abi;
  engine::FitOutcome (*fit_local)(const engine::BoxProblem& problem, int max_iterations);
  engine::FitOutcome (*fit_global)(const engine::BoxProblem& problem, std::uint64_t seed, int max_evaluations,
                                   int max_iterations);
};

}  // namespace halveron::plugin
