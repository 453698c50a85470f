#pragma once
// The quality cards of one constituent group: wasteloads, fixed junctions, the check
// against the point inflows, the mixing into one inflow concentration per junction.

#include <string_view>

#include "model/model_state.h"
#include "model/run.h"

namespace halveron::model {

inline constexpr float kLbPerDayPerCfsMgL = 5.3936f;  // lb/day carried by 1 cfs at 1 mg/L

// A quality card: label, river mile, flow (cfs), concentration and fixed concentration
// (mg/L). Columns 1-4 decide its kind: the end of the group, an ignored card, a fixed
// junction, or (any other label) a wasteload.
inline constexpr std::string_view kQualityCardLayout = "(A4,6X,4F10.0)";
inline constexpr std::string_view kEndLabel = "STOP";
inline constexpr std::string_view kIgnoredLabel = "SENS";
inline constexpr std::string_view kFixedLabel = "FIXE";

void QUALIN(ModelState& s, Run& run, int& nerror);

}  // namespace halveron::model
