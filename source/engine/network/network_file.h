#pragma once
// The network file: reaches, each a deck, joined at confluences. One statement a line, `!`
// starts a comment, blank lines are ignored:
//   REACH NAME DECK                  a reach and its deck, a path relative to the network file
//   JOIN TRIBUTARY INTO MAIN AT MILE the tributary's mouth flows into MAIN at river mile MILE
// Reading checks each statement on its own; what the statements mean together (one outlet,
// no loops, known reaches) is the network check's.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/check/deck_check.h"

namespace halveron::engine {

// A word of a statement and where it stands (1-based columns).
struct NetworkWord {
  std::string text;
  int column = 1;
  int length() const { return static_cast<int>(text.size()); }
};

struct ReachStatement {
  int line = 0;
  NetworkWord name;
  NetworkWord deck;  // the rest of the line, blank-trimmed (a path may hold blanks)
};

struct JoinStatement {
  int line = 0;
  NetworkWord tributary;
  NetworkWord main;
  NetworkWord mile_text;
  float mile = 0.0f;
};

struct NetworkFile {
  std::vector<ReachStatement> reaches;  // in file order
  std::vector<JoinStatement> joins;
  std::vector<std::string> lines;       // the file's lines without line ends (findings show them)
};

inline constexpr int kReachNameLength = 10;  // a deck's label columns

// True for 1 to 10 letters, digits, '_' and '-'.
bool valid_reach_name(std::string_view name);

// Reads `text` (a UTF-8 byte-order mark before the first statement is dropped). Every
// statement that cannot be read is a finding of `file` with its line and columns, and is left
// out of the result.
NetworkFile read_network_file(std::string_view text, const std::string& file, std::vector<Finding>& findings);

// The network file `text` with the deck of each reach named in `decks` (reach name, new deck
// path as it is to be written) put in place of its own, every other byte as it was, and the
// `comments` ("!" lines) at the top. A reach not named keeps its deck.
std::string with_reach_decks(std::string_view text, const std::vector<std::pair<std::string, std::string>>& decks,
                             const std::vector<std::string>& comments);

}  // namespace halveron::engine
