#pragma once
// Reaeration rates of the DO group: the selected equation per channel, the floor,
// the junction averages, the temperature correction and the report table.

#include "model/model_state.h"
#include "model/run.h"

namespace halveron::model {

void REAERC(ModelState& s, Run& run, int& nerror);

}  // namespace halveron::model
