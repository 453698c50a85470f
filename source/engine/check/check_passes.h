#pragma once
// The three checks, one per file, and what the deck's check hands the other two. Each is
// called by check_deck (check_report.cpp) only.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/check/check_support.h"

namespace halveron::engine::check {

// What the deck holds that the measured-data and sensitivity checks ask about.
struct DeckFacts {
  bool network_ok = false;
  float rm_downstream = 0, rm_upstream = 0;
  std::set<std::string, std::less<>> data_codes;  // first codes of the rows given in DATA
  std::set<int> modelled;                         // constituent flags of the groups given
  bool has_flow = false;
  std::vector<std::pair<float, float>> temperatures;  // the TEMP rows: river mile, deg C
  std::string measured_name;  // the line after HALT, columns 1-30 without trailing blanks
  int measured_line = 0;      // its line number, 0 when there is no such line
};

// The deck's own check; fills `facts`.
void check_deck_lines(const CheckedText& deck, std::vector<Finding>& out, DeckFacts& facts);
void check_measured_data(const CheckedText& file, const DeckFacts& facts, std::vector<Finding>& out);
void check_sensitivity(const CheckedText& file, const DeckFacts& facts, std::vector<Finding>& out);

}  // namespace halveron::engine::check
