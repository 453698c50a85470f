#pragma once
// The kinds of line a deck holds and the numbers its cards carry, with the columns of each
// number taken from the layout the model reads that kind of card by: the one placement of
// the card fields, for the deck's cards and the deck checker alike.

#include <optional>
#include <string_view>

#include "records/layout.h"

namespace halveron::engine {

enum class CardKind {
  comment,     // '!' in column 1, wherever it stands (not the overlay line)
  title,
  network,     // river miles of both ends and the fall line, number of sections
  group,       // a group-code line: DATA, FLOW, a constituent, or a code the model refuses
  data_code,   // a DATA-group code card with the count of its data lines
  data_value,  // C-REAER or MINI-KL: the number is the card's value, no data lines follow
  data_line,   // mile, value and second value of the code card above it
  flow,        // FLOW group: mile, inflow, outflow
  load,        // constituent group: a wasteload card (mile, flow, concentration)
  fixed,       // constituent group: FIXE, a fixed-junction card
  sens,        // constituent group: SENS, a card the model ignores
  stop,        // the end card of a group
  halt,
  overlay,     // the line after HALT: the measured-data file name in columns 1-30
  unread,      // a card the model cannot convert, and every line after the point where it
               // stops reading (past the overlay line, a card it cannot convert, an unknown code)
};

// The name of a kind, in lower case ("data_line").
std::string_view kind_name(CardKind kind);

enum class CardField {
  downstream_mile,  // network card
  upstream_mile,
  fall_line_mile,
  sections,
  number,    // data code card: the count; C-REAER, MINI-KL: the value
  sequence,  // data line
  mile,      // data line, flow card, quality card
  value,     // data line
  second_value,
  inflow,    // flow card
  outflow,
  flow,      // quality card
  concentration,
  fixed_concentration,
};

std::string_view field_name(CardField field);
std::optional<CardField> find_field(std::string_view name);

// The columns of `field` on a card of `kind`, as the layout the model reads that card by
// places them; nullptr when such a card has no such field.
const records::LayoutField* field_columns(CardKind kind, CardField field);

}  // namespace halveron::engine
