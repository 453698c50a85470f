// The fits of the command-line program: forwarded to the fit plugin beside the program, loaded
// once, on the first fit.

#include <mutex>
#include <string>

#include "plugin_loader/fit_plugin_entry.h"
#include "plugin_loader/plugin_file.h"

namespace halveron::plugin {

namespace {

// Outcome of the single load attempt; entry stays null when the plugin cannot be opened or its abi
// differs.
struct Loaded {
  const FitPluginEntry* entry = nullptr;
  std::string error;
};

// The first call loads; later calls, from whichever thread, get the stored outcome, so a failed
// load is not tried again by the next fit.
const FitPluginEntry* fit_plugin(std::string& error) {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] {
    const auto* entry = static_cast<const FitPluginEntry*>(open_plugin(kFitPluginFile, kFitPluginSymbol, loaded.error));
    // The abi number is compared before fits is used, because a plugin built with another layout
    // could not be called through this struct.
    if (entry != nullptr && entry->abi != kFitPluginAbi) {
      loaded.error = std::string(kFitPluginFile) + " beside the program is not the plugin of this program";
    } else {
      loaded.entry = entry;
    }
  });
  error = loaded.error;
  return loaded.entry;
}

engine::FitOutcome local(const engine::BoxProblem& problem, int max_iterations) {
  std::string error;
  const FitPluginEntry* plugin = fit_plugin(error);
  // Without a plugin the caller still gets a FitOutcome, built from the problem and the load
  // error.
  return plugin != nullptr ? plugin->fits->fit_local(problem, max_iterations) : engine::fit_not_started(problem, error);
}

engine::FitOutcome global(const engine::BoxProblem& problem, std::uint64_t seed, int max_evaluations,
                          int max_iterations) {
  std::string error;
  const FitPluginEntry* plugin = fit_plugin(error);
  return plugin != nullptr ? plugin->fits->fit_global(problem, seed, max_evaluations, max_iterations)
                           : engine::fit_not_started(problem, error);
}

// Positional: local must come first, then global.
constexpr engine::FitBackend kPluginFits = {local, global};

}  // namespace

const engine::FitBackend& plugin_fit_backend() { return kPluginFits; }

}  // namespace halveron::plugin
