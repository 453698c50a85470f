#pragma once
// The base run's longitudinal profiles as a CSV table (RFC 4180, header row) for
// spreadsheets and scripts: one row per junction from junction 1 upwards.

#include <string>

#include "graphics/graphics_state.h"
#include "model/model_state.h"

namespace halveron::shell {

// Columns: junction, river mile, river kilometre, then every plot record that is not
// reserved (chloride and sulfate when their groups ran), headed "caption (English unit)".
// Reals are written as the shortest decimal that reads back to the same 32-bit value.
std::string profiles_csv(const model::ModelState& s, const graphics::GraphicsState& g);

}  // namespace halveron::shell
