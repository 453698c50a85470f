#pragma once
// The base run's longitudinal profiles as a CSV table (RFC 4180, header row) for
// spreadsheets and scripts: one row per junction from junction 1 upwards.

#include <string>
#include <string_view>

#include "engine/model_run.h"

namespace halveron::engine {

// Columns: junction, river mile, river kilometre, then every plot record with a label,
// headed "label (English unit)". Reals are written as the shortest decimal that reads
// back to the same 32-bit value. `cons_code` names the conservative group's unit.
std::string profiles_csv(const Profiles& p, std::string_view cons_code);

}  // namespace halveron::engine
