/*
 * Splits a deck into lines, marks each with what it is to the model, and then reads or edits
 * numbers by their columns. Parsing runs a single forward walk through title, network card and
 * groups, which stops at HALT or at the first problem and records kind, group, code and parent on
 * each card it passes. Queries and edits rely on these marks and on card positions. Edits
 * overwrite a field in place without a new walk, while adding a comment parses the whole text
 * again. Joining text and line ends gives back the deck.
 */
#include "engine/deck/deck_cards.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "model/flows.h"
#include "model/network_data.h"
#include "model/quality_inputs.h"
#include "model/run_driver.h"
#include "model/sensitivity_codes.h"
#include "records/layout.h"
#include "records/numbers.h"
#include "records/record.h"

namespace halveron::engine {

namespace {

using records::layout;

constexpr int kMaxDataLines = 1000;
constexpr int kMaxSections = 999;

// The line is brought to 80 columns before the cut, so a field beyond the end of a short card
// comes out blank and substr does not throw.
std::string field_text_of(const Card& c, const records::LayoutField& f) {
  return records::fixed(records::fixed(c.text, 80).substr(static_cast<std::size_t>(f.first - 1)), f.width);
}

// Reading a field and testing a text about to be written both go through this conversion, so
// "exact" means exact as read back here.
bool reads_as(std::string_view text, float& value) { return records::parse_real(text, 0, 0, value); }

// --- classification --------------------------------------------------------------------------

std::string trimmed_columns(std::string_view text, int width) {
  return std::string(records::trimmed(records::fixed(text, width)));
}

// Each card keeps its text and its own line end, so the cards joined together give the input byte
// for byte. "A\r\nB" gives "A" with "\r\n" and "B" with an empty end; a line feed at the very end
// of the text adds no empty card.
std::vector<Card> split_lines(std::string_view text) {
  std::vector<Card> cards;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t stop = text.find('\n', pos);
    const bool has_end = stop != std::string_view::npos;
    if (!has_end) stop = text.size();
    Card c;
    c.line = static_cast<int>(cards.size()) + 1;
    std::string_view content = text.substr(pos, stop - pos);
    // The model strips one carriage return from every line, final line included.
    const bool cr = !content.empty() && content.back() == '\r';
    if (cr) content.remove_suffix(1);
    c.text.assign(content.data(), content.size());
    c.end = cr ? (has_end ? "\r\n" : "\r") : (has_end ? "\n" : "");
    cards.push_back(std::move(c));
    pos = has_end ? stop + 1 : stop;
  }
  return cards;
}

bool is_comment(const Card& c) { return !c.text.empty() && c.text[0] == '!'; }

// Walks the lines as the model's readers do and marks each with what it is to them.
class Classifier {
 public:
  Classifier(std::vector<Card>& cards, ReadProblem& problem) : cards_(cards), problem_(problem) {}

  // Each step returns false when the walk must end, which is so at HALT as well as at a problem.
  // Lines beyond that point were not visited, so those starting with '!' are marked in a second
  // pass.
  void run() {
    if (title() && network()) {
      while (group()) {
      }
    }
    for (Card& c : cards_) {
      if (c.kind == CardKind::unread && is_comment(c)) c.kind = CardKind::comment;
    }
  }

 private:
  std::vector<Card>& cards_;
  ReadProblem& problem_;
  // Index of the first line not yet taken; when HALT has been read it points at the overlay line.
  std::size_t next_ = 0;

  // The next line that is not a comment, or -1 at the end of the deck.
  int next_card() {
    // Comments are marked and passed over here, so they may stand anywhere between cards and do
    // not use up the line count of a data code.
    while (next_ < cards_.size()) {
      Card& c = cards_[next_++];
      if (is_comment(c)) {
        c.kind = CardKind::comment;
        continue;
      }
      return static_cast<int>(next_ - 1);
    }
    return -1;
  }

  // Notes the problem and returns false so that callers can return it directly. A position of -1
  // stands for the end of the deck and gives the number of its last line, or 0 for an empty deck.
  // The card's kind is left as it was set.
  bool stop_at(int position, std::string text) {
    problem_.line = position < 0 ? static_cast<int>(cards_.size()) : cards_[static_cast<std::size_t>(position)].line;
    problem_.text = std::move(text);
    return false;
  }

  // A card the model cannot convert: it reads nothing from it.
  bool unreadable(int position, std::string text) {
    at(position).kind = CardKind::unread;
    return stop_at(position, std::move(text));
  }

  bool ended(std::string_view where) { return stop_at(-1, "the deck ends " + std::string(where)); }

  Card& at(int position) { return cards_[static_cast<std::size_t>(position)]; }

  // Whatever the first line that is no comment holds is taken as the title.
  bool title() {
    const int p = next_card();
    if (p < 0) return ended("before its title card");
    at(p).kind = CardKind::title;
    return true;
  }

  bool network() {
    const int p = next_card();
    if (p < 0) return ended("before its network card");
    Card& c = at(p);
    c.kind = CardKind::network;
    float down = 0, up = 0, fall = 0;
    std::int32_t sections = 0;
    if (records::read_internal(layout(model::kNetworkCardLayout), records::fixed(c.text, 80), {&down, &up, &fall, &sections}) !=
        records::ReadStatus::ok) {
      return unreadable(p, "the network card cannot be read");
    }
    // From here the card has converted, so it stays a network card even when its numbers are
    // refused; just a failed conversion makes it unread.
    if (sections < 1 || sections > kMaxSections) return stop_at(p, "the number of sections is not 1 to 999");
    // Written as a negation so that equal miles, and a mile that is not a number, are refused too.
    if (!(up > down)) return stop_at(p, "the upstream river mile is not above the downstream one");
    return true;
  }

  // True means the group was closed by its STOP card and another may follow; false ends the walk.
  bool group() {
    const int p = next_card();
    if (p < 0) return ended("before HALT");
    Card& c = at(p);
    const std::string code = records::fixed(c.text, 4);
    c.kind = CardKind::group;
    c.group = trimmed_columns(code, 4);
    if (code == "HALT") {
      c.kind = CardKind::halt;
      c.group.clear();
      // The line directly after HALT is taken without next_card, so it is the overlay even if it
      // starts with '!'.
      if (next_ < cards_.size()) cards_[next_].kind = CardKind::overlay;
      return false;
    }
    if (code == "DATA") return data_group(p);
    if (code == "FLOW") return flow_group(p);
    if (model::is_constituent_group(code)) return quality_group(p);
    return stop_at(p, "group code '" + c.group + "' is not valid");
  }

  // A card of the group opened at `owner`; -1 at the end of the deck (problem noted).
  int member(int owner) {
    // The group's own card becomes the parent here; data_lines later replaces it with the code
    // card for the lines below a code.
    const int p = next_card();
    if (p < 0) {
      ended("inside the " + at(owner).group + " group");
      return -1;
    }
    at(p).group = at(owner).group;
    at(p).parent = owner;
    return p;
  }

  // Reads code cards until STOP, letting each one take its data lines before the next is read. A
  // code that is unknown or lacks its lines ends the walk.
  bool data_group(int owner) {
    for (;;) {
      const int p = member(owner);
      if (p < 0) return false;
      Card& c = at(p);
      std::string code;
      float number = 0;
      c.kind = CardKind::data_code;
      if (records::read_internal(layout(model::kDataCodeLayout), records::fixed(c.text, 80),
                                 {records::Text{&code, 8}, &number}) != records::ReadStatus::ok) {
        return unreadable(p, "the data code card cannot be read");
      }
      // The code is kept as the deck spells it, for messages, while the decisions below use its
      // canonical name.
      c.code = std::string(records::trimmed(code));
      const std::string_view canonical = model::canonical_data_code(code);
      if (canonical == "STOP") {
        c.kind = CardKind::stop;
        return true;
      }
      // The number on these cards is itself the value; taken as a count it would swallow the cards
      // that follow.
      if (canonical == "C-REAER" || canonical == "MINI-KL") {
        c.kind = CardKind::data_value;
        continue;
      }
      // The count is cut to a whole number below, so 1000.9 still means 1000 lines and 1001 is the
      // first value refused.
      if (number >= kMaxDataLines + 1.0f) return stop_at(p, "data code " + c.code + " has more than 1000 data lines");
      // Anything below 1, negative numbers included, means no data lines.
      c.count = number >= 1.0f ? static_cast<int>(number) : 0;
      // The lines are taken before the code is judged, so those under an unknown code are still
      // marked as data lines and the problem is noted at the code card.
      if (!data_lines(p, owner)) return false;
      if (canonical.empty()) return stop_at(p, "data code '" + c.code + "' does not exist");
      if (c.count == 0 && canonical != "C-SATDO") return stop_at(p, "data code " + c.code + " has no data lines");
    }
  }

  bool data_lines(int code_card, int owner) {
    const int count = at(code_card).count;
    for (int k = 0; k < count; ++k) {
      const int p = member(owner);
      if (p < 0) return false;
      Card& c = at(p);
      c.kind = CardKind::data_line;
      c.code = at(code_card).code;
      // Points at the code card, not the group card: DeckCards::data_lines finds the lines of a
      // code by this.
      c.parent = code_card;
      std::int32_t sequence = 0;
      float mile = 0, value = 0, second = 0;
      // The numbers are read just to learn whether the line converts; value() reads them again
      // from the text when asked.
      if (records::read_internal(layout(model::kDataLineLayout), records::fixed(c.text, 80),
                                 {&sequence, &mile, &value, &second}) != records::ReadStatus::ok) {
        return unreadable(p, "the data line cannot be read");
      }
    }
    return true;
  }

  bool flow_group(int owner) {
    for (;;) {
      const int p = member(owner);
      if (p < 0) return false;
      Card& c = at(p);
      c.kind = CardKind::flow;
      c.code = trimmed_columns(c.text, 10);
      float mile = 0, inflow = 0, outflow = 0;
      std::string code;
      if (records::read_internal(layout(model::kFlowCardLayout), records::fixed(c.text, 80),
                                 {records::Text{&code, 4}, &mile, &inflow, &outflow}) != records::ReadStatus::ok) {
        return unreadable(p, "the flow card cannot be read");
      }
      // The whole card is converted before its label is compared, so text in the number columns of
      // a STOP card makes it unreadable and the group does not close.
      if (code == "STOP") {
        c.kind = CardKind::stop;
        return true;
      }
    }
  }

  // Works like flow_group, but a card starts as a load and is relabelled once its label has been
  // read.
  bool quality_group(int owner) {
    for (;;) {
      const int p = member(owner);
      if (p < 0) return false;
      Card& c = at(p);
      c.kind = CardKind::load;
      c.code = trimmed_columns(c.text, 10);
      float mile = 0, flow = 0, concentration = 0, fixed_value = 0;
      std::string code;
      if (records::read_internal(layout(model::kQualityCardLayout), records::fixed(c.text, 80),
                                 {records::Text{&code, 4}, &mile, &flow, &concentration, &fixed_value}) !=
          records::ReadStatus::ok) {
        return unreadable(p, "the quality card cannot be read");
      }
      if (code == "STOP") {
        c.kind = CardKind::stop;
        return true;
      }
      // Relabelled cards are no longer loads, so find_load passes them over.
      if (code == model::kIgnoredLabel) c.kind = CardKind::sens;
      if (code == model::kFixedLabel) c.kind = CardKind::fixed;
    }
  }
};

// --- writing numbers -------------------------------------------------------------------------

bool reads_back(std::string_view text, float value, float& got) { return reads_as(text, got) && got == value; }

// "1.5e-05" as "1.5E-5": the model's reader takes either, the short one fits more digits.
std::string short_exponent(std::string s) {
  // "1.5e+07" becomes "1.5E7". One digit of the exponent is kept, so "e+00" ends as "E0".
  const std::size_t e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mantissa = s.substr(0, e);
  std::string exponent = s.substr(e + 1);
  const bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return mantissa + "E" + (negative ? "-" : "") + exponent;
}

// Without a precision, to_chars gives the shortest digits that read back to the same float. The
// buffer holds the longest fixed form asked for: 39 digits, a sign, a point and 12 decimals.
std::string chars_of(float value, std::chars_format format, int precision = -1) {
  char buffer[128];
  const auto r = precision < 0 ? std::to_chars(buffer, buffer + sizeof buffer, value, format)
                               : std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  return std::string(buffer, r.ptr);
}

// The text must not be longer than the width: the subtraction is unsigned and would wrap to a huge
// count. Callers test the length first.
std::string right_aligned(const std::string& s, int width) {
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

// The shortest of `forms` that fits `width` and reads back as `value`; empty when none does.
std::string shortest_exact(std::initializer_list<std::string> forms, float value, int width) {
  // On equal length the earlier form wins, so the order in which the caller lists them is a
  // preference.
  std::string shortest;
  for (const std::string& s : forms) {
    float got = 0;
    if (static_cast<int>(s.size()) > width || !reads_back(s, value, got)) continue;
    if (shortest.empty() || s.size() < shortest.size()) shortest = s;
  }
  return shortest;
}

// The last resort when no exact text fits. Each candidate is read back and the one nearest to the
// value is kept, marked as not exact, together with the number it reads as.
FieldText closest_fit(float value, int width) {
  FieldText best;
  double best_error = std::numeric_limits<double>::infinity();
  auto consider = [&](const std::string& s) {
    float got = 0;
    if (static_cast<int>(s.size()) > width || !reads_as(s, got) || !std::isfinite(got)) return;
    const double error = std::fabs(static_cast<double>(got) - static_cast<double>(value));
    // The strict comparison keeps the earlier candidate on a tie, which puts exponent forms before
    // fixed ones and more digits before fewer.
    if (error < best_error) {
      best_error = error;
      best = {right_aligned(s, width), false, got};
    }
  };
  // For 123456.78 in 6 columns the best exponent form is "1.23E5", off by about 457, and then the
  // fixed form "123457", off by about 0.2, replaces it.
  for (int p = 8; p >= 0; --p) consider(short_exponent(chars_of(value, std::chars_format::scientific, p)));
  for (int d = 12; d >= 0; --d) consider(chars_of(value, std::chars_format::fixed, d));
  return best;
}

}  // namespace

// Tries the forms from most to least like the old field: the given number of decimals, the
// shortest exact text, a whole number without its point, and last the nearest text that fits. The
// first three must read back to the very same float.
FieldText format_field(float value, int width, int decimals) {
  if (!std::isfinite(value) || width < 1) return {};
  float got = 0;
  // A negative count means there is no old form to keep.
  if (decimals >= 0) {
    std::string buffer(static_cast<std::size_t>(width), ' ');
    records::format_fixed(value, width, decimals, 0, buffer.data());
    // Asterisks mark a number too wide for its field, as in Fortran output; such a buffer must not
    // reach the card.
    if (buffer.find('*') == std::string::npos && reads_back(buffer, value, got)) return {buffer, true, got};
  }
  // Fixed point with its point or exponent form; a whole number without its point (which
  // reads the same in these fields) only when neither fits.
  const std::string fixed = chars_of(value, std::chars_format::fixed);
  // to_chars writes 250 as "250", so the point is added by hand to make "250.".
  const bool whole = fixed.find('.') == std::string::npos;
  std::string shortest = shortest_exact(
      {whole ? fixed + "." : fixed, short_exponent(chars_of(value, std::chars_format::scientific))}, value, width);
  // 12345 in 5 columns gets here: "12345." needs 6 columns and "1.2345E4" needs 8, but "12345"
  // fits.
  if (shortest.empty() && whole) shortest = shortest_exact({fixed}, value, width);
  if (!shortest.empty()) return {right_aligned(shortest, width), true, value};
  return closest_fit(value, width);
}

// A deck that cannot be read through still gives cards; where and why the walk stopped is kept in
// problem_.
DeckCards DeckCards::parse(std::string_view text) {
  DeckCards deck;
  deck.cards_ = split_lines(text);
  Classifier(deck.cards_, deck.problem_).run();
  return deck;
}

std::string DeckCards::text() const {
  std::string out;
  for (const Card& c : cards_) {
    out += c.text;
    out += c.end;
  }
  return out;
}

std::vector<int> DeckCards::of_kind(CardKind kind) const {
  std::vector<int> found;
  for (int p = 0; p < size(); ++p) {
    if (card(p).kind == kind) found.push_back(p);
  }
  return found;
}

// The group's opening and STOP cards are included, since both carry the group's name. An
// unreadable member carries it too and has to be left out by its kind.
std::vector<int> DeckCards::in_group(std::string_view group) const {
  std::vector<int> found;
  for (int p = 0; p < size(); ++p) {
    const Card& c = card(p);
    if (c.group == group && c.kind != CardKind::comment && c.kind != CardKind::unread) found.push_back(p);
  }
  return found;
}

bool DeckCards::has_group(std::string_view group) const {
  for (const Card& c : cards_) {
    if (c.kind == CardKind::group && c.group == group) return true;
  }
  return false;
}

// Codes are compared by canonical name, so other spellings of the same code are found as well. A
// code without a canonical name is compared as written.
std::vector<int> DeckCards::with_code(std::string_view code) const {
  const std::string_view canonical = model::canonical_data_code(code);
  std::vector<int> found;
  for (int p = 0; p < size(); ++p) {
    const Card& c = card(p);
    if (c.kind != CardKind::data_code && c.kind != CardKind::data_value) continue;
    const bool same = canonical.empty() ? c.code == records::trimmed(code) : model::canonical_data_code(c.code) == canonical;
    if (same) found.push_back(p);
  }
  return found;
}

// Comments between the lines are passed over; any other card, or a data line of another code card,
// ends the search.
std::vector<int> DeckCards::data_lines(int code_card) const {
  std::vector<int> found;
  for (int p = code_card + 1; p < size(); ++p) {
    const Card& c = card(p);
    if (c.kind == CardKind::data_line && c.parent == code_card) found.push_back(p);
    else if (c.kind != CardKind::comment) break;
  }
  return found;
}

// Reads from the card's text at each call, so an earlier set_value shows at once. Integer fields
// are returned as a float too.
CardValue DeckCards::value(int position, CardField field) const {
  if (position < 0 || position >= size()) return {};
  const Card& c = card(position);
  const records::LayoutField* f = field_columns(c.kind, field);
  if (f == nullptr) return {};
  const std::string text = field_text_of(c, *f);
  CardValue v;
  if (f->kind == records::FieldKind::integer) {
    std::int32_t n = 0;
    v.ok = records::parse_integer(text, n);
    v.value = static_cast<float>(n);
  } else {
    v.ok = reads_as(text, v.value);
  }
  return v;
}

// Rewrites just the field's columns and leaves the card's marks alone, so positions stay valid
// after an edit. The result tells whether the text written is exact and what it reads as.
EditResult DeckCards::set_value(int position, CardField field, float value) {
  if (position < 0 || position >= size()) return {EditStatus::no_such_field, 0.0f};
  Card& c = cards_[static_cast<std::size_t>(position)];
  const records::LayoutField* f = field_columns(c.kind, field);
  if (f == nullptr) return {EditStatus::no_such_field, 0.0f};
  // The count decides how many following lines belong to the code; a new one would leave the marks
  // of those lines wrong.
  if (field == CardField::number && c.kind == CardKind::data_code) return {EditStatus::structural, 0.0f};
  if (!std::isfinite(value)) return {EditStatus::not_a_number, 0.0f};
  FieldText t;
  if (f->kind == records::FieldKind::integer) {
    if (value != std::trunc(value)) return {EditStatus::not_a_number, 0.0f};
    // One column is kept for a minus sign: a field 5 wide takes up to 9999 either way. From 10
    // columns on, the 32-bit integer is the tighter limit.
    const double limit = f->width >= 10 ? 2147483647.0 : std::pow(10.0, f->width - 1) - 1.0;
    if (std::fabs(value) > limit) return {EditStatus::out_of_range, 0.0f};
    std::string buffer(static_cast<std::size_t>(f->width), ' ');
    records::format_integer(static_cast<std::int32_t>(value), f->width, -1, buffer.data());
    t = {buffer, true, value};
  } else {
    // Keep the field's own number of decimals where that writes the value exactly.
    const std::string old = std::string(records::trimmed(field_text_of(c, *f)));
    const std::size_t point = old.find('.');
    // An exponent after the point means the text length does not give the decimals. "12.50" is
    // plain and gives 2; "1.5E-3" is not, and gives -1.
    const bool plain = point != std::string::npos && old.find_first_of("EeDdQq+-", point) == std::string::npos;
    t = format_field(value, f->width, plain ? static_cast<int>(old.size() - point - 1) : -1);
  }
  const std::size_t first = static_cast<std::size_t>(f->first - 1);
  // Trailing blanks may be missing on the card; without this, replace could start past the end of
  // the text.
  if (c.text.size() < first + static_cast<std::size_t>(f->width)) c.text.resize(first + static_cast<std::size_t>(f->width), ' ');
  c.text.replace(first, static_cast<std::size_t>(f->width), t.text);
  return {t.exact ? EditStatus::ok : EditStatus::rounded, t.reads_as};
}

// The product is formed in double and rounded to a float once. A concentration that cannot be read
// is answered like a missing field.
EditResult DeckCards::scale_concentration(int position, double factor) {
  const CardValue old = value(position, CardField::concentration);
  if (!old.ok) return {EditStatus::no_such_field, 0.0f};
  return set_value(position, CardField::concentration, static_cast<float>(static_cast<double>(old.value) * factor));
}

namespace {

// The data codes (their first names) whose values a sensitivity code changes, or why none.
struct Targets {
  std::vector<std::string_view> codes;
  std::string not_expressible;
};

// Returns canonical names, which apply_change passes to with_code and compares directly.
Targets targets_of(const model::SensitivityCode& sc, const DeckCards& deck) {
  if (sc.code == "WIDTH") return {{"WIDTH A", "WIDTH C"}, {}};
  if (sc.code == "DEPTH") return {{"DEPTH D", "DEPTH F"}, {}};
  if (sc.code == "REAER") {
    // Input rates are used when a REAER card comes after the last C-REAER card.
    std::string_view last;
    // Order decides: REAER after C-REAER gives cards that can be changed, the reverse does not. A
    // deck with neither card also gets the reason below.
    for (const Card& c : deck.cards()) {
      if (c.kind != CardKind::data_code && c.kind != CardKind::data_value) continue;
      const std::string_view canonical = model::canonical_data_code(c.code);
      if (canonical == "REAER" || canonical == "C-REAER") last = canonical;
    }
    if (last == "REAER") return {{"REAER"}, {}};
    return {{}, "REAER: the deck computes its reaeration rates by an equation; a change of them cannot be written as cards"};
  }
  Targets t;
  // With no card in the table the list stays empty, and apply_change then reports that there is
  // nothing to change.
  if (!sc.cards[0].empty()) t.codes.push_back(model::canonical_data_code(sc.cards[0]));
  return t;
}

}  // namespace

// Checks the code, the value and the targets before it touches a card, so a refused change leaves
// the deck as it was. The same value is then applied to each data line of each target, as a shift
// in degrees or a percentage.
ChangeResult DeckCards::apply_change(const ParameterChange& change) {
  const model::SensitivityCode* sc = model::find_sensitivity_code(change.code);
  if (sc == nullptr) return {ChangeStatus::unknown_code, 0, "unknown parameter code '" + change.code + "'"};
  if (!std::isfinite(change.value)) {
    return {ChangeStatus::not_a_number, 0, "the value of " + change.code + " is not a number"};
  }
  const Targets targets = targets_of(*sc, *this);
  if (!targets.not_expressible.empty()) return {ChangeStatus::not_expressible, 0, targets.not_expressible};
  const bool degrees = sc->unit == model::SensitivityUnit::degrees;
  // A change of 10 gives 1.1 and turns 20 into 22; -100 gives 0.
  const double factor = 1.0 + static_cast<double>(change.value) / 100.0;
  ChangeResult result;
  auto change_one = [&](int p, CardField f) {
    // Only lines that converted keep the data line kind, so the result is used here without
    // looking at ok.
    const CardValue v = value(p, f);
    const double was = v.value;
    const double now = degrees ? was + static_cast<double>(change.value) : was * factor;
    // A single rounded value marks the whole change as rounded, and later exact ones do not reset
    // it.
    if (set_value(p, f, static_cast<float>(now)).status == EditStatus::rounded) result.status = ChangeStatus::rounded;
    ++result.values_changed;
  };
  for (const std::string_view target : targets.codes) {
    // Several cards may carry the same code and all are changed. Edits do not move cards, so the
    // positions collected here hold through the loop.
    for (const int code_card : with_code(target)) {
      for (const int p : data_lines(code_card)) {
        change_one(p, CardField::value);
        // For this code the change covers both numbers of a line; for the others the second value
        // is left alone.
        if (target == "NONPFLOW") change_one(p, CardField::second_value);
      }
    }
  }
  std::string names;
  for (const std::string_view target : targets.codes) names += (names.empty() ? "" : " and ") + std::string(target);
  // This is also reached when the code cards are there but have no data lines under them.
  if (result.values_changed == 0) {
    return {ChangeStatus::no_cards, 0, change.code + ": the deck has no " + (names.empty() ? "card it acts on" : names + " cards")};
  }
  result.message = change.code + ": " + std::to_string(result.values_changed) + " values of the " + names + " cards " +
                   (degrees ? "shifted" : "scaled") +
                   (result.status == ChangeStatus::rounded ? ", some rounded to fit their columns" : "");
  return result;
}

// Puts the comment above the first line and parses again, so positions taken earlier are off by
// one afterwards. Several comments must be added last one first to come out in order, as
// calibrated_deck does.
void DeckCards::add_comment(std::string_view text) {
  std::string line;
  // A line break inside the text would start a second line without its '!', which the model would
  // take as the title card.
  for (char ch : text) line += (ch == '\n' || ch == '\r') ? ' ' : ch;
  if (line.empty() || line[0] != '!') line.insert(0, "!");
  // Ended like the first line; a last line without its line feed still needs one.
  const std::string end = !cards_.empty() && cards_.front().end.starts_with('\r') ? "\r\n" : "\n";
  *this = parse(line + end + this->text());
}

// Finds the load cards with a label, optionally narrowed by a river mile and by groups. The cards
// returned all lie at one mile, though they may belong to several groups; otherwise the list is
// empty and error says why.
LabelMatch DeckCards::find_load(std::string_view name, const std::vector<std::string>& groups) const {
  std::string label(name);
  std::optional<float> mile;
  if (const std::size_t at = name.rfind('@'); at != std::string_view::npos) {
    float m = 0;
    const std::string_view mile_text = name.substr(at + 1);
    // If no number follows the '@', it stays part of the label, so labels that contain one can
    // still be found.
    if (!records::trimmed(mile_text).empty() && reads_as(mile_text, m)) {
      label = std::string(name.substr(0, at));
      mile = m;
    }
  }
  auto in_groups = [&](const Card& c) {
    // An empty list of groups means no restriction.
    if (groups.empty()) return true;
    for (const std::string& g : groups) {
      if (c.group == g) return true;
    }
    return false;
  };
  LabelMatch match;
  std::vector<float> miles;
  bool elsewhere = false, other_miles = false;
  for (int p = 0; p < size(); ++p) {
    const Card& c = card(p);
    // The card's code comes from columns 1-10 and must match exactly, so a longer label finds
    // nothing.
    if (c.kind != CardKind::load || c.code != label) continue;
    const float m = value(p, CardField::mile).value;
    // The group is tested before the mile, so other_miles is set just by cards inside the wanted
    // groups.
    if (!in_groups(c)) {
      elsewhere = true;
      continue;
    }
    // An exact comparison works because both miles are converted from text by the same reader.
    if (mile && m != *mile) {
      other_miles = true;
      continue;
    }
    match.cards.push_back(p);
    bool known = false;
    // Collects distinct miles, so a load with cards in three groups at one mile counts as a single
    // place.
    for (float seen : miles) known = known || seen == m;
    if (!known) miles.push_back(m);
  }
  std::string group_list;
  for (const std::string& g : groups) group_list += (group_list.empty() ? "" : ", ") + g;
  // Tells whether the label exists at all, so it can be true together with an error.
  match.labelled = elsewhere || other_miles || !match.cards.empty();
  if (match.cards.empty()) {
    // Quotes the mile as the caller typed it. This message goes first because the label was then
    // found in the right groups.
    if (other_miles) match.error = "load '" + label + "' has no card at river mile " + std::string(records::trimmed(name.substr(name.rfind('@') + 1)));
    else if (elsewhere) match.error = "load '" + label + "' has no card in the groups " + group_list;
    else match.error = "no load card is labelled '" + label + "'";
  } else if (miles.size() > 1) {
    std::string list;
    for (float m : miles) list += (list.empty() ? "" : ", ") + chars_of(m, std::chars_format::general);
    match.error = "load '" + label + "' is at several river miles (" + list + "): name one as " + label + "@MILE";
    // An ambiguous name returns no cards, so that a caller cannot change loads at the wrong mile.
    match.cards.clear();
  }
  return match;
}

}  // namespace halveron::engine
