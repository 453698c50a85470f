#pragma once
// The fits of engine/analysis/fit_backend.h by Ceres (Levenberg-Marquardt) and NLopt (the
// global search): the table a program that links this library hands use_fit_backend, and
// that the fit plugin hands the command line.

#include "engine/analysis/fit_backend.h"

namespace halveron::fit {

const engine::FitBackend& solver_backend();

}  // namespace halveron::fit
