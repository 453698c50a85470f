#pragma once
// The DATA group of the deck: the physical, biological and load tables of the network,
// interpolated onto the junctions or channels, adjusted and echoed to the report.

#include <string_view>
#include <vector>

#include "model/deck.h"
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

// A card of the group as read, its table already interpolated onto the network: a run
// scales and stores the values, so it neither converts nor interpolates.
struct DataCard {
  DataCodeKind kind = DataCodeKind::stop;  // never stop: STOP closes the list
  int table = 0;                  // a table: its row among the group's table cards
  float number = 0;               // the card's number (the equation, the minimum KL)
  int line_no = 0;                // lines read up to the card's last data line
  std::vector<float> values;      // a table: its values at junctions or channels 1..n
  std::vector<float> second;      // NONPFLOW: its second values (the outflows) likewise
};

struct DataCards {
  std::vector<DataCard> cards;
  ReadEnd end;
};

// Reads the cards after the DATA group-code line up to and including STOP, interpolating
// the tables onto the junctions and channels of `network`. Ends at the first format error,
// unknown code, empty or oversized table, or end of the deck.
DataCards read_data_cards(CardReader& reader, const ModelState& network);

// The group from its cards as read: the tables scaled, adjusted and echoed in order, then the
// deck error reading ended at, if any, counted in nerror; an invalid reaeration equation is
// counted and the group goes on.
void read_data_group(ModelState& s, Run& run, int& nerror, const DataCards& cards);
void read_data_group(ModelState& s, Run& run, int& nerror);  // from the run's deck

// The first name of the DATA-group code `code` (trailing blanks optional): "B3" and "WIDTH"
// give "WIDTH C", "STOP" gives "STOP". Empty when the group has no such code.
std::string_view canonical_data_code(std::string_view code);

}  // namespace halveron::model
