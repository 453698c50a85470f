#pragma once
// The four-column junction or channel table of the report, and the table of the
// predicted concentrations of the group just solved.

#include <string_view>

#include "model/model_state.h"
#include "model/run.h"

namespace halveron::model {

// Writes one table of `count` entries (number, river mile, value) to the report: four
// entries per line, numbered down the columns, or one "ALL VALUES" line when every value
// is the same non-negative number. `label` is JUNC or CHAN.
void write_report_table(const ModelState& s, Run& run, std::string_view label, int count, const RealArray& positions,
           const RealArray& values);

// Sets negative concentrations of `conc` to 0 and, when predictions are printed, writes
// their heading and table.
void write_predicted_table(ModelState& s, Run& run);

}  // namespace halveron::model
