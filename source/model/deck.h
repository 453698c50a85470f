#pragma once
// Reading the deck card by card, and the helpers every deck reader shares.

#include <string>

#include "model/model_state.h"
#include "model/run.h"

namespace halveron::model {

// Reads the next line of the deck that is not a comment ('!' in column 1) into `into`,
// cut or blank-padded to 80 columns; every line read, comments included, adds 1 to line_no.
// False at the end of the deck (nothing is stored then).
bool read_card(ModelState& s, Run& run, std::string& into);

// The end of the deck where a line was expected: counts an error and writes
// " ***** UNEXPECTED END OF INPUT FILE AFTER LINE NUMBER" with line_no, window then report.
void unexpected_end(ModelState& s, Run& run, int& nerror);

// A card that failed to convert: counts an error and writes the line number and the
// first 60 columns of `card`, window then report.
void ERROR(ModelState& s, Run& run, int& nerror);

// The junction nearest to a river mile; a mile halfway between two junctions belongs to the
// upstream one; below the reach gives junction 1, above it n_junctions.
int JKFND(int n_junctions, float section_length, float river_mile, float rm_upstream, float rm_downstream);

}  // namespace halveron::model
