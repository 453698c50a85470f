#pragma once
// The DATA group of the deck: the physical, biological and load tables of the network,
// interpolated onto the junctions or channels, adjusted and echoed to the report.

#include <string_view>

#include "model/model_state.h"
#include "model/run.h"

namespace halveron::model {

// Reads the cards after the DATA group-code line up to and including STOP. Returns at the
// first format error, unknown code, empty or oversized table, or end of the deck, with the
// error counted in nerror; an invalid reaeration equation is counted and reading goes on.
void NETDAT(ModelState& s, Run& run, int& nerror);

// The first name of the DATA-group code `code` (trailing blanks optional): "B3" and "WIDTH"
// give "WIDTH C", "STOP" gives "STOP". Empty when the group has no such code.
std::string_view canonical_data_code(std::string_view code);

}  // namespace halveron::model
