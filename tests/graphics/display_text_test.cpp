#include "graphics/display_text.h"

#include <gtest/gtest.h>

namespace halveron::graphics {
namespace {

TEST(DisplayText, Utf8WhereValidLatin1Otherwise) {
  struct Case {
    const char* bytes;
    const char* shown;
  };
  const Case cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"Gew\xC3\xA4sser \xE2\x80\x93 Flu\xC3\x9F", "Gew\xC3\xA4sser \xE2\x80\x93 Flu\xC3\x9F"},  // UTF-8 kept
      {"a\xC3\xA4\xC3\xA4\xC3", "a\xC3\xA4\xC3\xA4"},         // cut inside the last character
      {"a\xE2\x80", "a"},                                    // cut inside a 3-byte character
      {"Gew\xE4sser", "Gew\xC3\xA4sser"},                    // Latin-1
      {"\xB5g/L", "\xC2\xB5g/L"},                            // the micro sign of the unit table
      {"\xC3\xA4\xE4x", "\xC3\x83\xC2\xA4\xC3\xA4x"},        // mixed: not UTF-8, read as Latin-1
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                      // an overlong form is not UTF-8
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},          // nor a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(display_text(c.bytes), c.shown) << c.bytes;
}

TEST(DisplayText, ShortenedOnlyBetweenCharacters) {
  auto at_most = [](std::size_t bytes) { return [bytes](std::string_view t) { return t.size() <= bytes; }; };
  EXPECT_EQ(shortened("short", at_most(10)), "short");
  EXPECT_EQ(shortened("abcdefghij", at_most(8)), "abcde...");
  // "\xC3\xA4" is one character: a cut never splits it.
  EXPECT_EQ(shortened("\xC3\xA4\xC3\xA4\xC3\xA4", at_most(6 - 1)), "\xC3\xA4...");
  EXPECT_EQ(shortened("abcdef", at_most(2)), "");
}

}  // namespace
}  // namespace halveron::graphics
