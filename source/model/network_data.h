#pragma once
// The DATA group of the deck: the physical, biological and load tables of the network,
// interpolated onto the junctions or channels, adjusted and echoed to the report.

#include <string_view>
#include <vector>

#include "model/model_state.h"
#include "model/run.h"

namespace halveron::model {

// The two kinds of line of the group: a code card (code, count or value) and a data line
// (sequence number, river mile, value, second value).
inline constexpr std::string_view kDataCodeLayout = "(A8,2X,F10.0)";
inline constexpr std::string_view kDataLineLayout = "(I5,5X,3F10.0)";
inline constexpr int kMaxDataLines = 1000;

enum class DataCodeKind {
  table,               // a count of data lines follows: a (river mile, value) table
  compute_saturation,  // data lines (counted) are read and discarded
  equation,            // the number selects the reaeration equation; no data lines
  minimum_kl,          // the number is the value; no data lines
  stop,                // ends the group
};

struct DataCodeInfo {
  DataCodeKind kind = DataCodeKind::stop;
  std::string_view name;     // the first code of its row: TEMP for TEMPERAT
  bool at_channels = false;  // a table interpolated at the channels, not the junctions
};

// The card of an 8-column code as the group looks it up; false for an unknown code.
bool find_data_code(std::string_view code, DataCodeInfo& info);

// Every code the group knows, other codes of a row included, in the order of lookup.
std::vector<std::string_view> data_code_names();

// Reads the cards after the DATA group-code line up to and including STOP. Returns at the
// first format error, unknown code, empty or oversized table, or end of the deck, with the
// error counted in nerror; an invalid reaeration equation is counted and reading goes on.
void NETDAT(ModelState& s, Run& run, int& nerror);

// The first name of the DATA-group code `code` (trailing blanks optional): "B3" and "WIDTH"
// give "WIDTH C", "STOP" gives "STOP". Empty when the group has no such code.
std::string_view canonical_data_code(std::string_view code);

}  // namespace halveron::model
