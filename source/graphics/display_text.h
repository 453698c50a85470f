#pragma once
// Deck texts (titles, paths) for display. A deck may be written in UTF-8 or in an 8-bit code
// page, and its cards are cut at a fixed column, which can fall inside a UTF-8 character.

#include <string>
#include <string_view>

namespace halveron::graphics {

// `bytes` as UTF-8: kept when it is valid UTF-8 up to a character cut off at its end (the cut
// part is dropped), otherwise read as Latin-1.
std::string display_text(std::string_view bytes);

// Latin-1 (8-bit) `bytes` as UTF-8, every byte one character.
std::string utf8_from_latin1(std::string_view bytes);

// The first characters of UTF-8 `text` that `fits(prefix)` accepts, followed by "..." when
// anything was cut; cuts fall only between characters. Empty when not even "..." fits.
template <typename Fits>
std::string shortened(std::string_view text, const Fits& fits) {
  if (fits(text)) return std::string(text);
  std::size_t end = text.size();
  while (end > 0) {
    do {
      --end;
    } while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
    std::string cut = std::string(text.substr(0, end)) + "...";
    if (fits(std::string_view(cut))) return cut;
  }
  return fits(std::string_view("...")) ? std::string("...") : std::string();
}

}  // namespace halveron::graphics
