#pragma once
// The checker's gate as the analysis commands show it: warnings once on the standard output
// before the analysis prints anything, errors on the standard error with the refusal.

#include <iosfwd>

#include "engine/check/analysis_gate.h"

namespace halveron::cli {

// True when the analysis may run. False after printing why not: a file that cannot be read
// (`status` 2) or the checker's errors (`status` 1).
bool inputs_pass(const engine::AnalysisInputs& inputs, const char* command, std::ostream& out, std::ostream& err,
                 int& status);

}  // namespace halveron::cli
