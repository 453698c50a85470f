#pragma once
// Reading the deck card by card, and the helpers every deck reader shares. A deck is read
// once into values (the readers' parse steps); a run then acts on those values, and meets a
// deck error at the point where reading the text would have met it.

#include <string>

#include "model/model_state.h"
#include "model/run.h"
#include "records/record.h"

namespace halveron::model {

// Reads the next line of `lines` that is not a comment ('!' in column 1) into `into`, cut or
// blank-padded to 80 columns; every line read, comments included, adds 1 to line_no.
// False at the end of the deck (nothing is stored then).
bool read_card(records::LineSource* lines, int& line_no, std::string& into);

// The same from the run's deck, counting in s.line_no.
bool read_card(ModelState& s, Run& run, std::string& into);

// How the reading of a part of the deck ended: at its closing card, or at a deck error.
enum class ReadStop {
  closed,                 // its closing card (STOP, END, HALT) was read
  unexpected_end,         // the deck ended where a line was expected
  format_error,           // a card did not convert
  unknown_data_code,      // a DATA card of no known code
  data_code_without_lines,
  data_code_with_too_many_lines,
  invalid_group,          // a group code of no known group
};

struct ReadEnd {
  ReadStop stop = ReadStop::closed;
  int line_no = 0;   // lines read up to here, comments included
  std::string card;  // the card read last into ModelState::card (the one a format error shows)
  std::string code;  // the code an unknown-code or line-count message names
  int code_line = 0; // the line of that code
};

// The card reader of a parse: the deck's lines, the count of lines read and the last card,
// as a run reading the text would hold them in ModelState::line_no and ModelState::card.
struct CardReader {
  records::LineSource* lines = nullptr;
  int line_no = 0;
  std::string card = std::string(80, ' ');

  bool next() { return read_card(lines, line_no, card); }
  bool next_into(std::string& into) { return read_card(lines, line_no, into); }
  ReadEnd end(ReadStop stop) const { return {stop, line_no, card, {}, 0}; }
};

// Acts on how reading ended, as the run reaches it: s.line_no and s.card become what reading
// the text leaves, and a deck error is counted and reported. True when reading had closed.
bool reach_end(const ReadEnd& end, ModelState& s, Run& run, int& nerror);

// The end of the deck where a line was expected: counts an error and writes
// " ***** UNEXPECTED END OF INPUT FILE AFTER LINE NUMBER" with line_no, window then report.
void unexpected_end(ModelState& s, Run& run, int& nerror);

// A card that failed to convert: counts an error and writes the line number and the
// first 60 columns of `card`, window then report.
void report_format_error(ModelState& s, Run& run, int& nerror);

// The junction nearest to a river mile; a mile halfway between two junctions belongs to the
// upstream one; below the reach gives junction 1, above it n_junctions.
int junction_at_mile(int n_junctions, float section_length, float river_mile, float rm_upstream, float rm_downstream);

}  // namespace halveron::model
