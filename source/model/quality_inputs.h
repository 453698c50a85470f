#pragma once
// The quality cards of one constituent group: wasteloads, fixed junctions, the check
// against the point inflows, the mixing into one inflow concentration per junction.

#include <string_view>
#include <vector>

#include "model/deck.h"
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

// A wasteload or fixed-junction card as read (ignored cards are left out).
struct QualityCard {
  int junction = 1;
  float flow = 0;
  float concentration = 0;
  float fixed_value = 0;
  bool fixed = false;
};

struct QualityCards {
  std::vector<QualityCard> cards;
  ReadEnd end;
};

// Reads the quality cards after a group-code line up to STOP; `network` gives the junctions.
QualityCards read_quality_cards(CardReader& reader, const ModelState& network);

// The group's inputs from its cards as read.
void read_quality_group(ModelState& s, Run& run, int& nerror, const QualityCards& cards);
void read_quality_group(ModelState& s, Run& run, int& nerror);  // from the run's deck

}  // namespace halveron::model
