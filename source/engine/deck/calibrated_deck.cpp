// The deck with a calibration's fitted changes written into its cards.

#include <cmath>
#include <cstdio>

#include "engine/analysis/calibration.h"
#include "engine/deck/deck_cards.h"
#include "records/record.h"

namespace halveron::engine {

namespace {

constexpr std::size_t kCommentWidth = 80;
// Changed values are written to this many significant digits: a fit is no more precise, and
// a field filled to its last column runs into the one before it.
constexpr int kSignificantDigits = 5;

// The value the model reads from `v` written to that many digits, so that the short text is
// the one that reads back to it exactly.
float rounded(float v) {
  if (v == 0.0f || !std::isfinite(v)) return v;
  char text[32];
  std::snprintf(text, sizeof text, "%.*g", kSignificantDigits, static_cast<double>(v));
  float read = v;
  if (records::read_internal(records::layout("(F20.0)"), text, {&read}) != records::ReadStatus::ok) return v;
  return read;
}

// The deck with the values the changes wrote into data lines, rounded and written into the
// original's fields (so that they keep its decimals where those suffice). Other cards are
// taken as the changes left them.
DeckCards with_rounded_values(const DeckCards& original, const DeckCards& changed, bool& rounded_to_fit) {
  DeckCards out = original;
  for (int p = 0; p < changed.size(); ++p) {
    if (changed.card(p).text == original.card(p).text) continue;
    if (changed.card(p).kind != CardKind::data_line) return changed;
    for (CardField f : {CardField::value, CardField::second_value}) {
      const CardValue was = original.value(p, f);
      const CardValue now = changed.value(p, f);
      if (!now.ok || (was.ok && was.value == now.value)) continue;
      if (out.set_value(p, f, rounded(now.value)).status == EditStatus::rounded) rounded_to_fit = true;
    }
  }
  return out;
}

std::string change_text(const FittedParameter& p) {
  char text[64];
  const bool degrees = p.code == "TEMP";
  std::snprintf(text, sizeof text, "%s %+.3f%s", p.code.c_str(), p.fitted, degrees ? " deg C" : " %");
  return text;
}

// "!" lines of at most 80 columns: the heading, then the changes as many to a line as fit.
std::vector<std::string> comment_lines(const std::string& heading, const std::vector<std::string>& changes) {
  std::vector<std::string> lines = {"! " + heading};
  std::string line = "!  ";
  for (std::size_t k = 0; k < changes.size(); ++k) {
    const std::string item = changes[k] + (k + 1 < changes.size() ? "," : "");
    if (line.size() > 3 && line.size() + 1 + item.size() > kCommentWidth) {
      lines.push_back(line);
      line = "!  ";
    }
    line += (line.size() > 3 ? " " : "") + item;
  }
  if (line.size() > 3) lines.push_back(line);
  return lines;
}

std::string cannot_hold(const std::string& code, const std::string& why) {
  return "the calibrated deck cannot hold the change of " + code + ": " + why;
}

}  // namespace

bool can_write_changes(const Deck& deck, const std::vector<FitParameter>& parameters, std::string& error) {
  for (const FitParameter& p : parameters) {
    DeckCards cards = DeckCards::parse(deck.text());
    const ChangeResult c = cards.apply_change({p.code, 1.0f});
    if (c.status == ChangeStatus::not_expressible || c.status == ChangeStatus::unknown_code) {
      error = cannot_hold(p.code, c.message);
      return false;
    }
  }
  return true;
}

bool calibrated_deck(const Deck& deck, const CalibrationResult& result, const std::string& data_name, std::string& text,
                     std::vector<std::string>& notes, std::string& error) {
  return calibrated_deck(deck, result.parameters, data_name, text, notes, error);
}

bool calibrated_deck(const Deck& deck, const std::vector<FittedParameter>& parameters, const std::string& data_name,
                     std::string& text, std::vector<std::string>& notes, std::string& error) {
  const DeckCards original = DeckCards::parse(deck.text());
  DeckCards cards = original;
  std::vector<std::string> changes;
  bool rounded = false;
  for (const FittedParameter& p : parameters) {
    // An unchanged code leaves its cards as they are, byte for byte.
    if (static_cast<float>(p.fitted) == 0.0f) continue;
    const ChangeResult c = cards.apply_change({p.code, static_cast<float>(p.fitted)});
    switch (c.status) {
      case ChangeStatus::ok: break;
      case ChangeStatus::rounded: rounded = true; break;
      case ChangeStatus::no_cards: notes.push_back(c.message + ": nothing to change"); continue;
      default: error = cannot_hold(p.code, c.message); return false;
    }
    changes.push_back(change_text(p));
  }
  cards = with_rounded_values(original, cards, rounded);
  if (rounded) notes.push_back("some changed values were rounded to fit their columns");
  std::string heading = "Calibrated by halveron calibrate against " + data_name;
  if (changes.empty()) changes.push_back("no change from the deck's values");
  const std::vector<std::string> lines = comment_lines(heading.substr(0, kCommentWidth - 3) + ":", changes);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) cards.add_comment(*line);
  text = cards.text();
  return true;
}

}  // namespace halveron::engine
