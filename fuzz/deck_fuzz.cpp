// A whole deck through the run driver, as a base run: arbitrary bytes as the deck.

#include <cstdint>
#include <string>

#include "deck_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  halveron::fuzz::run_deck(text, [](halveron::model::ModelState&) {});
  return 0;
}
