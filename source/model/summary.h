#pragma once
// The summary of predicted concentrations appended to the report after a run: per junction,
// from the upstream end down, the flow, the temperature and every predicted concentration.

#include "model/model_state.h"
#include "model/run.h"

namespace halveron::model {

// Writes the table to the run's report and " ..... SUMMARY PRINTOUT COMPLETED" to the window.
// The columns are the constituents' summary columns; the nitrogenous ones follow `modelled`
// index 8: NBOD when an NBOD group ran, else NH3 and NO3.
void write_summary(const ModelState& s, Run& run);

}  // namespace halveron::model
