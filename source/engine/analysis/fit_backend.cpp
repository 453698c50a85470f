/*
 * Forwards each fit to the table held in one process-wide pointer, or returns a failed outcome at
 * the start point when no table is set.
 */
#include "engine/analysis/fit_backend.h"

#include <atomic>

namespace halveron::engine {

namespace {

// Only the pointer is atomic; the table it points to is neither copied nor owned.
std::atomic<const FitBackend*> chosen{nullptr};

}  // namespace

void use_fit_backend(const FitBackend* backend) { chosen.store(backend); }

const FitBackend* fit_backend() { return chosen.load(); }

FitOutcome fit_not_started(const BoxProblem& problem, const std::string& why) {
  FitOutcome out;
  out.x = problem.start;
  // The model is still evaluated once, as a batch of one point, so callers get real residuals.
  // Residuals 3 and 4 give a cost of 12.5.
  out.residuals = problem.evaluate({out.x})[0];
  for (double r : out.residuals) out.cost += 0.5 * r * r;
  out.reason = FitStop::failed;
  out.detail = "the fit cannot start: " + why;
  return out;
}

FitOutcome fit_local(const BoxProblem& problem, int max_iterations) {
  // Loaded once, so the null test and the call see the same table.
  const FitBackend* fit = fit_backend();
  return fit != nullptr ? fit->fit_local(problem, max_iterations)
                        : fit_not_started(problem, "the program has chosen no least-squares fits");
}

FitOutcome fit_global(const BoxProblem& problem, std::uint64_t seed, int max_evaluations, int max_iterations) {
  const FitBackend* fit = fit_backend();
  return fit != nullptr ? fit->fit_global(problem, seed, max_evaluations, max_iterations)
                        : fit_not_started(problem, "the program has chosen no least-squares fits");
}

}  // namespace halveron::engine
