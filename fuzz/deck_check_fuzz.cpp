// Arbitrary bytes as a deck, a measured-data file and a sensitivity parameter file through the
// check: it must not crash, and every finding must point inside its own file.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/check/deck_check.h"

namespace {

int line_count(const std::string& text) {
  int lines = 0;
  for (std::size_t start = 0; start < text.size(); ++lines) {
    const std::size_t end = text.find('\n', start);
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A byte 0x01 ends the deck and another ends the measured data; what follows is the parameter file.
  const std::string all(reinterpret_cast<const char*>(data), size);
  const std::size_t a = all.find('\x01');
  const std::size_t b = a == std::string::npos ? std::string::npos : all.find('\x01', a + 1);
  halveron::engine::CheckInput input;
  input.deck = {"deck", all.substr(0, a)};
  if (a != std::string::npos) input.measured = halveron::engine::CheckedText{"obs", all.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1)};
  if (b != std::string::npos) input.sensitivity = halveron::engine::CheckedText{"sen", all.substr(b + 1)};

  const auto findings = halveron::engine::check_deck(input);
  for (const auto& f : findings) {
    const std::string& text = f.file == "deck" ? input.deck.text
                              : f.file == "obs" ? input.measured->text
                                                : input.sensitivity->text;
    if (f.file != "deck" && f.file != "obs" && f.file != "sen") std::abort();
    if (f.line < 1 || f.line > std::max(1, line_count(text))) std::abort();
    if (f.column < 1 || f.length < 1 || f.message.empty()) std::abort();
  }
  (void)halveron::engine::format_text(findings, "deck");
  (void)halveron::engine::format_json(findings);
  return 0;
}
