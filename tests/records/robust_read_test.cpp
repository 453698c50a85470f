// Numeric fields holding bytes a keyboard does not type: each is a conversion error, never a
// number made of the characters before it.

#include <gtest/gtest.h>

#include <string>

#include "records/record.h"

namespace {

using namespace halveron::records;
using namespace std::string_literals;

TEST(RobustRead, StrayBytesInANumberAreConversionErrors) {
  struct Case {
    const char* what;
    std::string field;
  } cases[] = {
      // Found by a deck with a NUL byte in its network card: the byte ended the field, so
      // "1\0." read as 1 and a field starting with NUL as 0.
      {"NUL after the digits", "       1\0."s},
      {"NUL before the digits", "\0      123"s},
      {"NUL alone", "         \0"s},
      {"NUL in the exponent", "     1.5E\0"s},
      {"a tab", "     1\t2.5"},
      {"a non-ASCII digit", "      \xef\xbc\x91."},
      {"a byte above 127", "      12\xb0"},
  };
  for (const Case& c : cases) {
    float real = -1.0f;
    std::int32_t integer = -1;
    EXPECT_EQ(read_internal(layout("(F10.0)"), c.field, {&real}), ReadStatus::conversion_error) << c.what;
    EXPECT_EQ(read_internal(layout("(I10)"), c.field, {&integer}), ReadStatus::conversion_error) << c.what;
  }
  float blank = -1.0f;
  EXPECT_EQ(read_internal(layout("(F10.0)"), "          ", {&blank}), ReadStatus::ok);
  EXPECT_EQ(blank, 0.0f) << "blanks are still a zero";
}

}  // namespace
