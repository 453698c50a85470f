#pragma once
// One complete run of the model: the report header, the title and network cards, then
// the groups of the deck one by one up to HALT.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/deck.h"
#include "model/flows.h"
#include "model/model_state.h"
#include "model/network_data.h"
#include "model/quality_inputs.h"
#include "model/run.h"

namespace halveron::model {

// The network card: river miles of the downstream end, the upstream end and the fall line,
// then the number of sections.
inline constexpr std::string_view kNetworkCardLayout = "(3F10.0,I10)";

// The modelled flag (1..13) a constituent group code of 4 columns sets; 0 for any other code.
int constituent_flag(std::string_view code);

// Every group code the deck knows, DATA, FLOW and HALT included.
std::vector<std::string_view> group_code_names();

struct Constituent;

// One group of a deck as read: its group-code line and its cards.
struct DeckGroup {
  std::string code;                         // the four columns of the group-code line
  int line_no = 0;                          // the line of the group-code line
  const Constituent* constituent = nullptr; // a constituent group's row; nullptr for DATA, FLOW
  DataCards data;                           // DATA
  FlowCards flows;                          // FLOW
  QualityCards quality;                     // a constituent group
};

// A deck read once, shared unchanged by any number of runs: the title and network cards, the
// groups in deck order with their cards converted (and tables interpolated), and where
// reading ended. A deck error ends the reading where a run reading the text would stop.
struct ParsedDeck {
  ReadEnd title_end;   // closed: the title card is `title`
  std::string title = std::string(80, ' ');
  ReadEnd network_end; // closed: the network card held the four values
  float rm_downstream = 0;
  float rm_upstream = 0;
  float rm_fall_line = 0;
  int n_sections = 0;
  std::vector<DeckGroup> groups;
  ReadEnd end;         // after the last group: HALT (closed) or the deck error met
  bool halted = false; // reading ended at the HALT card
  std::optional<std::string> after_halt;  // with read_line_after_halt: the deck line after HALT
};

// Reads a deck from its first line to HALT or the first deck error. The tables are
// interpolated onto the network of its network card; a network that a run refuses ends the
// reading there.
ParsedDeck parse_deck(records::LineSource* lines);

// The line after the HALT card into deck.after_halt (the measured-data file's name), from the
// lines parse_deck read the deck from.
void read_line_after_halt(records::LineSource* lines, ParsedDeck& deck);

// One run of a deck as read: the report from its header on, the groups in deck order, the
// deck error where reading met one. nerror is 0 after a successful run; the run ends at the
// first test of the count that finds it above 0. Expects sens_run, sens_factor and modelled
// prepared by the caller.
void run_steady_state(ModelState& s, Run& run, int& nerror, const ParsedDeck& deck);

// The same from the run's deck read now.
void run_steady_state(ModelState& s, Run& run, int& nerror);

// Derives the junction and channel river miles from the network card and gives every array
// of the state a fresh start (StateArrays as constructed, temperatures 20 deg C); the scalars
// are kept. Needs 1 to 999 sections.
void set_up_run(ModelState& s);

// True when `code` (the four columns of a group-code line) opens a constituent group.
bool is_constituent_group(std::string_view code);

}  // namespace halveron::model
