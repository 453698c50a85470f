#pragma once
// The least-squares fits behind an interface: a table of the two fits that the program chooses
// once, before its first calibration. The engine calls the fits through it and so does not
// link the numerical libraries: the command line chooses the fit plugin (loaded on the first
// fit), the desktop program, the tests and the benchmarks choose the solver library they link
// (fit/solver_backend.h).

#include <cstdint>

#include "engine/analysis/least_squares.h"

namespace halveron::engine {

struct FitBackend {
  FitOutcome (*fit_local)(const BoxProblem& problem, int max_iterations);
  FitOutcome (*fit_global)(const BoxProblem& problem, std::uint64_t seed, int max_evaluations, int max_iterations);
};

// Chooses the fits of this process; the table must outlive every fit. Until one is chosen a
// fit fails at its start point and says so.
void use_fit_backend(const FitBackend* backend);
const FitBackend* fit_backend();

// A fit that cannot start: its outcome, at the start point and its residuals, says why.
FitOutcome fit_not_started(const BoxProblem& problem, const std::string& why);

}  // namespace halveron::engine
