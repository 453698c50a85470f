#pragma once
// A deck held as its lines, byte for byte with their line ends, and each line classified the
// way the model reads it: title, network card, group cards, the DATA group's code cards and
// data lines, flow cards, quality cards, STOP, HALT and the overlay line, comments. Numeric
// fields are read and changed in their own columns; every other byte stays as it was.
//
// engine/deck: the deck and the inputs that go with it, as values. Its cards read and edited in
// their own columns (this header), the preferences, the sensitivity parameter file, the
// parameter distributions of an uncertainty analysis, the calibrated deck. In: the texts of
// those files; out: typed values and the texts to write back.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/deck/card_fields.h"
#include "engine/run/model_run.h"

namespace halveron::engine {

struct Card {
  CardKind kind = CardKind::unread;
  int line = 0;       // 1-based line number in the deck, comments counted
  std::string text;   // the line without its line end
  std::string end;    // "\n", "\r\n" or "" (the last line of a text without a final line end)
  std::string group;  // the code of the group it belongs to, trailing blanks removed
                      // ("DATA", "FLOW", "CBOD"); a group card holds its own code
  std::string code;   // data_code, data_value, data_line: the data code (columns 1-8);
                      // flow, load, fixed, sens: the label (columns 1-10); trailing blanks removed
  int parent = -1;    // data_line: position of its code card; cards of a group: of the group card
  int count = 0;      // data_code: the data lines that follow it
};

// Why the model would stop reading at a line: a card it cannot convert, an unknown code, the
// end of the deck (line: the last line). text empty: nothing stops it before HALT.
struct ReadProblem {
  int line = 0;
  std::string text;
};

struct CardValue {
  bool ok = false;  // false: the card has no such field, or its text does not read as a number
  float value = 0.0f;
};

enum class EditStatus {
  ok,             // written; it reads back to exactly the value asked for
  rounded,        // written, but the field is too narrow for that value: `written` is what it reads as
  no_such_field,  // the card has no such field
  structural,     // a count or a code: changing it would change what the lines mean
  not_a_number,   // NaN or infinite, or not a whole number for an integer field
  out_of_range,   // an integer that does not fit its field
};

struct EditResult {
  EditStatus status = EditStatus::ok;
  float written = 0.0f;
};

// A parameter change written into the deck's cards.
enum class ChangeStatus {
  ok,               // every card changed reads back exactly as computed
  rounded,          // at least one value had to be rounded to fit its field
  no_cards,         // the deck has no card the code acts on: nothing changed
  not_expressible,  // the code acts on values the deck computes (reaeration by an equation)
  unknown_code,
  not_a_number,
};

struct ChangeResult {
  ChangeStatus status = ChangeStatus::ok;
  int values_changed = 0;
  std::string message;  // what was done or why not, in words
};

// The cards a load label names: LABEL (columns 1-10, trailing blanks removed, matched exactly)
// or LABEL@MILE. `error` is empty when `cards` holds at least one load card.
struct LabelMatch {
  std::vector<int> cards;  // positions of the load cards, in deck order
  std::string error;
  bool labelled = false;   // some load card carries the label, in any group or mile
};

class DeckCards {
 public:
  // Classifies `text`; never fails (what the model cannot read is classified as unread).
  static DeckCards parse(std::string_view text);

  // The deck as text: every line and line end, with the edits made.
  std::string text() const;

  int size() const { return static_cast<int>(cards_.size()); }
  const Card& card(int position) const { return cards_[static_cast<std::size_t>(position)]; }
  const std::vector<Card>& cards() const { return cards_; }
  const ReadProblem& problem() const { return problem_; }

  // Positions of cards, in deck order.
  std::vector<int> of_kind(CardKind kind) const;
  // Every card of the groups with that code (the group cards themselves included).
  std::vector<int> in_group(std::string_view group) const;
  // The code cards (data_code, data_value) whose code, or whose other name, is `code`:
  // "WIDTH" finds WIDTH C and B3 cards too.
  std::vector<int> with_code(std::string_view code) const;
  std::vector<int> data_lines(int code_card) const;
  bool has_group(std::string_view group) const;
  // Load cards (wasteload cards of constituent groups) named by `name` in the given groups.
  LabelMatch find_load(std::string_view name, const std::vector<std::string>& groups) const;

  CardValue value(int position, CardField field) const;
  // Writes `value` into the field's columns in the shortest form the model reads back to the
  // same 32-bit value (keeping the field's decimals where that is exact); a line shorter than
  // the field is padded with blanks.
  EditResult set_value(int position, CardField field, float value);
  // A load card's concentration times `factor`.
  EditResult scale_concentration(int position, double factor);
  // The data values of every card a sensitivity code acts on, changed as a run with that
  // change would change them: COXY +30 multiplies the CDECAY values by 1.3, TEMP +2 adds 2
  // degrees, WIDTH and DEPTH scale the coefficient and constant of the power law, REAER scales
  // input rates (computed ones cannot be written as cards).
  ChangeResult apply_change(const ParameterChange& change);

  // A comment line at the top of the deck ('!' added when missing), ended like the deck's lines.
  void add_comment(std::string_view text);

 private:
  std::vector<Card> cards_;
  ReadProblem problem_;
};

// The text of a field `width` columns wide for `value`: the shortest that reads back exactly,
// or, when none fits, the closest that does (exact false). Prefers `decimals` places when
// given (>= 0) and exact. Empty for NaN and infinities.
struct FieldText {
  std::string text;  // exactly `width` characters, right-aligned
  bool exact = false;
  float reads_as = 0.0f;
};
FieldText format_field(float value, int width, int decimals = -1);

}  // namespace halveron::engine
