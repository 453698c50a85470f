#pragma once
// The FLOW group: point flows, accumulation of channel flows, water balance at the mouth,
// hydraulic geometry, volumes and travel times, and their report sections.

#include <string>
#include <string_view>
#include <vector>

#include "model/deck.h"
#include "model/model_state.h"
#include "model/run.h"

namespace halveron::model {

// A flow card: label, river mile, inflow, outflow (cfs); the label STOP ends the group.
inline constexpr std::string_view kFlowCardLayout = "(A4,6X,3F10.0)";

// The flow cards of a FLOW group as read: at which junction each puts its flows.
struct FlowCard {
  int junction = 1;
  bool headwater = false;  // exactly at the upstream end: the inflow also feeds the headwater
  float inflow = 0;
  float outflow = 0;
};

struct FlowCards {
  std::vector<FlowCard> cards;
  ReadEnd end;
};

// Reads the cards after the FLOW group-code line up to STOP; `network` gives the junctions.
FlowCards read_flow_cards(CardReader& reader, const ModelState& network);

// The FLOW group from its cards as read.
void read_flow_group(ModelState& s, Run& run, int& nerror, const FlowCards& cards);
void read_flow_group(ModelState& s, Run& run, int& nerror);   // flow stage from the run's deck; calls compute_hydraulics
void compute_hydraulics(ModelState& s, Run& run, int& nerror);  // hydraulics stage
// The same, appending its travel-time lines to the flow stage's trace text.
void compute_hydraulics(ModelState& s, Run& run, int& nerror, std::string& trace_text);

}  // namespace halveron::model
