#pragma once
// The entry table of the fit plugin (libhalveron_fit.so, installed beside the program): the
// two least-squares fits, which need the numerical libraries (Ceres, NLopt, LAPACK, ...). The
// command-line program loads it on the first calibration only, so that it starts without them.

#include "engine/analysis/fit_backend.h"

namespace halveron::plugin {

inline constexpr int kFitPluginAbi = 2;  // raised whenever the table, fit_backend.h or least_squares.h changes
inline constexpr const char* kFitPluginFile = "libhalveron_fit.so";
inline constexpr const char* kFitPluginSymbol = "halveron_fit_plugin";

struct FitPluginEntry {
  int abi;
  const engine::FitBackend* fits;
};

// The fits of the command line: each loads the plugin beside the program on the first fit
// (once) and calls its table; when it cannot be loaded the fit fails at its start and says why.
const engine::FitBackend& plugin_fit_backend();

}  // namespace halveron::plugin
