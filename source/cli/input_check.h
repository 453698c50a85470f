#pragma once
// The checker's gate as the analysis commands show it: warnings once on the standard output
// before the analysis prints anything, errors on the standard error with the refusal.

#include <iosfwd>

#include "engine/check/analysis_gate.h"

namespace halveron::cli {

// True when the analysis may run. False after printing why not, `status` 1: an input that
// cannot be read, like a deck that does not exist, or the checker's errors; 2: a network
// of reaches given where one deck is wanted.
// With `study` given, the study the inputs make is kept there.
bool inputs_pass(const engine::AnalysisInputs& inputs, const char* command, std::ostream& out, std::ostream& err,
                 int& status, engine::Study* study = nullptr);

}  // namespace halveron::cli
