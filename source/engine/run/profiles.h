#pragma once
// The base run's longitudinal profiles as a CSV table (RFC 4180, header row) for
// spreadsheets and scripts: one row per junction from junction 1 upwards.

#include <string>

#include "engine/run/model_run.h"

namespace halveron::engine {

// Columns: junction, river mile, river kilometre, then every plot record that is not
// reserved (chloride and sulfate when their groups ran), headed "caption (English unit)".
// Reals are written as the shortest decimal that reads back to the same 32-bit value.
std::string profiles_csv(const RunResult& run);

}  // namespace halveron::engine
