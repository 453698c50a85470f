// The fit plugin of the command-line program: the least-squares fits with the numerical
// libraries they need, loaded on the first calibration.

#include "plugin_loader/fit_plugin_entry.h"

namespace {

const halveron::plugin::FitPluginEntry kEntry = {halveron::plugin::kFitPluginAbi, halveron::engine::fit_local,
                                                 halveron::engine::fit_global};

}  // namespace

extern "C" __attribute__((visibility("default"))) const halveron::plugin::FitPluginEntry* halveron_fit_plugin() {
  return &kEntry;
}
