// A whole deck through the run driver, as a base run: arbitrary bytes as the deck.

#include <cstdint>
#include <string>

#include "deck_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // The length of the deck chooses the report switches: any edit may change them.
  halveron::fuzz::run_deck(text, [](halveron::model::ModelState&) {}, halveron::fuzz::switches_from(size % 32));
  return 0;
}
