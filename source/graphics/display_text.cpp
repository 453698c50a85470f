#include "graphics/display_text.h"

namespace halveron::graphics {

namespace {

// Length of the UTF-8 sequence that `lead` begins; 0 for a byte that cannot begin one.
int sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether the sequence at `at` of length `n` is well formed (no overlong form, no surrogate,
// nothing above U+10FFFF), given that all its bytes are present.
bool well_formed(std::string_view s, std::size_t at, int n) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
  for (int k = 1; k < n; ++k) {
    if ((b(static_cast<std::size_t>(k)) & 0xC0) != 0x80) return false;
  }
  if (n == 3 && b(0) == 0xE0 && b(1) < 0xA0) return false;
  if (n == 3 && b(0) == 0xED && b(1) >= 0xA0) return false;
  if (n == 4 && b(0) == 0xF0 && b(1) < 0x90) return false;
  if (n == 4 && b(0) == 0xF4 && b(1) >= 0x90) return false;
  return true;
}

// The length of the valid UTF-8 prefix when the rest is only a character cut short; npos
// when `s` is not UTF-8.
std::size_t utf8_prefix(std::string_view s) {
  std::size_t at = 0;
  while (at < s.size()) {
    const int n = sequence_length(static_cast<unsigned char>(s[at]));
    if (n == 0) return std::string_view::npos;
    if (at + static_cast<std::size_t>(n) > s.size()) {
      // A cut character: what is there must still be its beginning.
      for (std::size_t k = at + 1; k < s.size(); ++k) {
        if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return std::string_view::npos;
      }
      return at;
    }
    if (!well_formed(s, at, n)) return std::string_view::npos;
    at += static_cast<std::size_t>(n);
  }
  return at;
}

}  // namespace

std::string display_text(std::string_view bytes) {
  const std::size_t valid = utf8_prefix(bytes);
  if (valid != std::string_view::npos) return std::string(bytes.substr(0, valid));
  return utf8_from_latin1(bytes);
}

std::string utf8_from_latin1(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return out;
}

}  // namespace halveron::graphics
