// The sensitivity parameter file of a deck: rows the run skips or reads only in part, and
// codes that act on nothing in this deck.

#include <string>

#include "engine/check/check_passes.h"
#include "model/sensitivity_codes.h"

namespace halveron::engine::check {

namespace {

constexpr int kMaxRows = 21;
// The code is in columns 1-8, column 9 is skipped, and eight fields of eight columns follow, so
// the values fill columns 10 to 73.
constexpr std::string_view kRowLayout = "(A8,1X,8F8.0)";
constexpr std::string_view kPlaceholder = model::kSensitivityPlaceholder;

// Candidates for the "did you mean" hint; the placeholder is left out so that it is never
// suggested as a parameter.
std::vector<std::string_view> known_codes() {
  std::vector<std::string_view> codes;
  for (const model::SensitivityCode& c : model::kSensitivityCodes)
    if (c.code != kPlaceholder) codes.push_back(c.code);
  return codes;
}

// What the deck lacks for the code to change anything; empty when it acts.
std::string acts_on_nothing(const model::SensitivityCode& c, const DeckFacts& facts) {
  bool has_card = false;
  for (std::string_view card : c.cards)
    if (!card.empty() && facts.data_codes.count(card) > 0) has_card = true;
  // A code with cards of its own needs any one of them in the deck, though the message names just
  // the first; the tests below are for codes whose first entry is empty.
  if (!c.cards[0].empty()) return has_card ? "" : std::string(c.cards[0]) + " cards";
  if (c.code == "REAER") return facts.modelled.count(5) > 0 ? "" : "a DO group";
  return facts.has_flow ? "" : "a FLOW group";
}

// The tests run from the code outward and return at the first one that makes the rest of the row
// meaningless. The column 9 warning alone does not return, since the code can still be looked up.
void check_row(Findings& findings, const Line& line, const DeckFacts& facts) {
  const auto v = decode(findings, line, kRowLayout,
                        {"code", "value 1", "value 2", "value 3", "value 4", "value 5", "value 6", "value 7", "value 8"},
                        0, static_cast<int>(line.text.size()));
  const std::string code = trim(v[0].text);
  bool any_value = false;
  // A field counts when it converted and is not zero, so a row of zeros is treated like a blank
  // one.
  for (std::size_t k = 1; k < v.size(); ++k) any_value = any_value || (v[k].ok && v[k].real != 0.0f);
  if (code.empty()) {
    if (any_value) findings.warning(line, 1, 8, "values without a code in columns 1-8: the run skips this row");
    return;
  }
  if (columns(line.text, 9, 9) != " ") {
    findings.warning(line, 9, 1, "column 9 is not read: the code is the 8 columns 1-8, " + quoted(columns(line.text, 1, 8)));
  }
  const model::SensitivityCode* c = model::find_sensitivity_code(v[0].text);
  if (c == nullptr) {
    if (code == kPlaceholder) {
      findings.warning(line, 1, 8, "XXXXXXXX holds no parameter: the run makes this row's runs and they repeat the base run");
      return;
    }
    const bool lower = model::find_sensitivity_code(upper(code)) != nullptr;
    std::string near = lower ? upper(code) : nearest(code, known_codes());
    // A data code is varied through the parameter that acts on its cards.
    for (const model::SensitivityCode& k : model::kSensitivityCodes) {
      // A match here replaces the guess by spelling, and the loop runs on, so the last parameter
      // in the table that lists the card is the one suggested.
      for (std::string_view card : k.cards)
        if (!lower && !card.empty() && card == upper(code)) near = std::string(k.code);
    }
    findings.warning(line, 1, static_cast<int>(code.size()),
                     quoted(code) + (lower ? " is in lower case: codes are compared exactly, so" : " is not a sensitivity "
                                                                                                  "code:") +
                         " the run skips this row" + (near.empty() ? std::string() : "; did you mean " + near + "?"));
    return;
  }
  const std::string missing = acts_on_nothing(*c, facts);
  if (!missing.empty()) {
    findings.warning(line, 1, static_cast<int>(code.size()),
                     code + " acts on " + std::string(c->acts_on) + ", but the deck has no " + missing +
                         ": this row's runs repeat the base run");
  } else if (!any_value) {
    findings.warning(line, 10, 8, "no value in columns 10-73: this row gives no sensitivity run");
  }
}

}  // namespace

void check_sensitivity(const CheckedText& file, const DeckFacts& facts, std::vector<Finding>& out) {
  Findings findings(out, file.name, "the run reads this row's values only up to this field and takes the rest as 0");
  const std::vector<Line> lines = split_lines(file.text);
  for (const Line& line : lines) {
    if (line.number > kMaxRows) {
      // Blank lines past the limit lose nothing and are passed over; the first one with text gives
      // a single warning for all the rest.
      if (trim(line.text).empty()) continue;
      findings.warning(line, 1, 1, "only the first 21 lines are read: the run ignores this line and every one after it");
      return;
    }
    check_row(findings, line, facts);
  }
}

}  // namespace halveron::engine::check
