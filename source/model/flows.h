#pragma once
// The FLOW group: point flows, accumulation of channel flows, water balance at the mouth,
// hydraulic geometry, volumes and travel times, and their report sections.

#include <string>
#include <string_view>

#include "model/model_state.h"
#include "model/run.h"

namespace halveron::model {

// A flow card: label, river mile, inflow, outflow (cfs); the label STOP ends the group.
inline constexpr std::string_view kFlowCardLayout = "(A4,6X,3F10.0)";

void FLOWS(ModelState& s, Run& run, int& nerror);   // flow stage; calls FLOCMP
void FLOCMP(ModelState& s, Run& run, int& nerror);  // hydraulics stage
// The same, appending its travel-time lines to the flow stage's trace text.
void FLOCMP(ModelState& s, Run& run, int& nerror, std::string& trace_text);

}  // namespace halveron::model
