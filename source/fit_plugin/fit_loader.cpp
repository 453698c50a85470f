// The two fits of engine/analysis/least_squares.h for the command-line program: forwarded to the fit
// plugin beside the program, loaded once, on the first fit.

#include <mutex>
#include <string>

#include "plugin_loader/fit_plugin_entry.h"
#include "plugin_loader/plugin_file.h"

namespace halveron::plugin {

namespace {

struct Loaded {
  const FitPluginEntry* entry = nullptr;
  std::string error;
};

const FitPluginEntry* fit_plugin(std::string& error) {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] {
    const auto* entry = static_cast<const FitPluginEntry*>(open_plugin(kFitPluginFile, kFitPluginSymbol, loaded.error));
    if (entry != nullptr && entry->abi != kFitPluginAbi) {
      loaded.error = std::string(kFitPluginFile) + " beside the program is not the plugin of this program";
    } else {
      loaded.entry = entry;
    }
  });
  error = loaded.error;
  return loaded.entry;
}

// A fit that cannot start: the outcome says why, at the start point and its residuals.
engine::FitOutcome not_loaded(const engine::BoxProblem& problem, const std::string& error) {
  engine::FitOutcome out;
  out.x = problem.start;
  out.residuals = problem.evaluate({out.x})[0];
  for (double r : out.residuals) out.cost += 0.5 * r * r;
  out.reason = engine::FitStop::failed;
  out.detail = "the fit cannot start: " + error;
  return out;
}

}  // namespace

}  // namespace halveron::plugin

namespace halveron::engine {

FitOutcome fit_local(const BoxProblem& problem, int max_iterations) {
  std::string error;
  const plugin::FitPluginEntry* fit = plugin::fit_plugin(error);
  return fit != nullptr ? fit->fit_local(problem, max_iterations) : plugin::not_loaded(problem, error);
}

FitOutcome fit_global(const BoxProblem& problem, std::uint64_t seed, int max_evaluations, int max_iterations) {
  std::string error;
  const plugin::FitPluginEntry* fit = plugin::fit_plugin(error);
  return fit != nullptr ? fit->fit_global(problem, seed, max_evaluations, max_iterations)
                        : plugin::not_loaded(problem, error);
}

}  // namespace halveron::engine
