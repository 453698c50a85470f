#pragma once
// The quality cards of one constituent group: wasteloads, fixed junctions, the check
// against the point inflows, the mixing into one inflow concentration per junction.

#include "model/model_state.h"
#include "model/run.h"

namespace halveron::model {

inline constexpr float kLbPerDayPerCfsMgL = 5.3936f;  // lb/day carried by 1 cfs at 1 mg/L

void QUALIN(ModelState& s, Run& run, int& nerror);

}  // namespace halveron::model
