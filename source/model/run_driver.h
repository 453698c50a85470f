#pragma once
// One complete run of the model: the report header, the title and network cards, then
// the groups of the deck one by one up to HALT.

#include <string_view>
#include <vector>

#include "model/model_state.h"
#include "model/run.h"

namespace halveron::model {

// The network card: river miles of the downstream end, the upstream end and the fall line,
// then the number of sections.
inline constexpr std::string_view kNetworkCardLayout = "(3F10.0,I10)";

// The modelled flag (1..13) a constituent group code of 4 columns sets; 0 for any other code.
int constituent_flag(std::string_view code);

// Every group code the deck knows, DATA, FLOW and HALT included.
std::vector<std::string_view> group_code_names();

// Reads the deck from its first line to HALT and writes the report. nerror is 0 after a
// successful run; the run ends at the first test of the count that finds it above 0.
// Expects sens_run, sens_factor and modelled prepared by the caller.
void AUTOSS(ModelState& s, Run& run, int& nerror);

// Derives the junction and channel river miles from the network card and gives every array
// of the state a fresh start (StateArrays as constructed, temperatures 20 deg C); the scalars
// are kept. Needs 1 to 999 sections.
void SETUP(ModelState& s);

// True when `code` (the four columns of a group-code line) opens a constituent group.
bool is_constituent_group(std::string_view code);

}  // namespace halveron::model
