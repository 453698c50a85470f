// The fit plugin of the command-line program: the least-squares fits with the numerical
// libraries they need, loaded on the first calibration.

#include "fit/solver_backend.h"
#include "plugin_loader/fit_plugin_entry.h"

namespace {

const halveron::plugin::FitPluginEntry kEntry = {halveron::plugin::kFitPluginAbi,
                                                 &halveron::fit::solver_backend()};

}  // namespace

extern "C" __attribute__((visibility("default"))) const halveron::plugin::FitPluginEntry* halveron_fit_plugin() {
  return &kEntry;
}
