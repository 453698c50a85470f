// The deck cards reader from arbitrary bytes: classification never crashes, the unedited text
// comes back byte for byte, and edits of numbers leave every line what it was to the model.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/deck/deck_cards.h"

namespace engine = halveron::engine;

namespace {

// Aborting is what makes libFuzzer keep the input as a failure; a plain return would count as a
// pass.
void fail(const char* what) {
  std::fprintf(stderr, "deck cards: %s\n", what);
  std::abort();
}

// Lists the kinds in card order, so comparing two lists catches a changed, missing, added or moved
// card.
std::vector<engine::CardKind> kinds_of(const engine::DeckCards& deck) {
  std::vector<engine::CardKind> kinds;
  for (const engine::Card& c : deck.cards()) kinds.push_back(c.kind);
  return kinds;
}

// Every readable number of every card except the network card, written back changed.
void edit_numbers(engine::DeckCards& deck) {
  static constexpr engine::CardField kFields[] = {
      engine::CardField::number,       engine::CardField::mile,          engine::CardField::value,
      engine::CardField::second_value, engine::CardField::inflow,        engine::CardField::outflow,
      engine::CardField::flow,         engine::CardField::concentration, engine::CardField::fixed_concentration};
  for (int p = 0; p < deck.size(); ++p) {
    for (engine::CardField f : kFields) {
      // Fields that do not read as a number on this card are passed over, so each card is tried
      // with the whole field list.
      const engine::CardValue v = deck.value(p, f);
      if (!v.ok) continue;
      // The factor moves any nonzero number, 10 to about 13.7 for example. A structural or
      // not_a_number refusal is accepted here, but any other refusal of a readable field fails.
      const engine::EditResult r = deck.set_value(p, f, v.value * 1.37f);
      if (r.status != engine::EditStatus::ok && r.status != engine::EditStatus::rounded &&
          r.status != engine::EditStatus::structural && r.status != engine::EditStatus::not_a_number) {
        fail("a readable field was refused");
      }
      // The comparison is with r.written, not the requested value, because a rounded edit may
      // store a different number.
      if ((r.status == engine::EditStatus::ok || r.status == engine::EditStatus::rounded) &&
          deck.value(p, f).value != r.written) {
        fail("a field does not read back as written");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::DeckCards deck = engine::DeckCards::parse(text);
  // This has to run before any edit, while the text should still equal the input.
  if (deck.text() != text) fail("the unedited deck does not come back byte for byte");
  const std::vector<engine::CardKind> before = kinds_of(deck);
  deck.find_load("LOAD", {});
  deck.apply_change({"COXY", 30.0f});
  deck.apply_change({"TEMP", -2.0f});
  deck.apply_change({"WIDTH", 10.0f});
  edit_numbers(deck);
  // Parsing the edited text afresh tests what a later reader would see, not the kinds held in
  // memory.
  if (kinds_of(engine::DeckCards::parse(deck.text())) != before) fail("an edit changed how the lines read");
  // Added after the comparison of kinds, since the extra card would make the lists differ.
  deck.add_comment("edited");
  if (deck.size() != static_cast<int>(before.size()) + 1) fail("the comment is not one line");
  return 0;
}
