// The calibrations of these tests fit with the solver library the tests link, chosen before
// any test runs.

#include "fit/solver_backend.h"

namespace {

[[maybe_unused]] const bool kChosen = (halveron::engine::use_fit_backend(&halveron::fit::solver_backend()), true);

}  // namespace
