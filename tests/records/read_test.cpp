/*
 * Reads fields of text into variables by layout, from one line in memory with read_internal or
 * from a line source with read. The table tests preset the variable and then compare both status
 * and value, so a failed conversion that still wrote something shows up. Later tests follow the
 * column within a line, the moves from line to line, and a line that write made and read takes
 * apart again.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "records/record.h"

namespace halveron::records {
namespace {

// A failed conversion leaves the variable alone; this marks "not written".
constexpr float untouched = -999.0f;

struct RealCase {
  const char* layout;
  const char* line;
  ReadStatus status;
  float expected;
};

TEST(Read, Reals) {
  // Without a point in the field, the last d digits of Fw.d are decimals: 125 under F8.1 is 12.5.
  // A scale factor of 1 divides by 10 only when the field has no exponent, so 125 gives 12.5 but
  // 1.5E2 stays 150. Too small a number becomes 0 with status ok, too large a one is an error.
  const std::vector<RealCase> cases = {
      {"(F10.0)", "       123", ReadStatus::ok, 123.0f},
      {"(F10.0)", "     1.5E2", ReadStatus::ok, 150.0f},
      {"(F10.0)", "          ", ReadStatus::ok, 0.0f},
      {"(F10.0)", "", ReadStatus::ok, 0.0f},
      {"(F8.1)", "     125", ReadStatus::ok, 12.5f},
      {"(F8.1)", "    1.25", ReadStatus::ok, 1.25f},  // the point wins over the decimals
      {"(F5.2)", "12345", ReadStatus::ok, 123.45f},
      {"(F5.2)", "   5 ", ReadStatus::ok, 0.05f},  // a trailing blank is no digit
      {"(F10.0)", "1.5+2", ReadStatus::ok, 150.0f},
      {"(F10.0)", "1.5-2", ReadStatus::ok, 0.015f},
      {"(F10.0)", "1.5D2", ReadStatus::ok, 150.0f},
      {"(F10.0)", "1.5e-1", ReadStatus::ok, 0.15f},
      {"(F10.0)", "2.5E 2", ReadStatus::ok, 250.0f},
      {"(F10.0)", " -1 2 .5 ", ReadStatus::ok, -12.5f},
      {"(F10.0)", "+.5", ReadStatus::ok, 0.5f},
      {"(F10.0)", "0.1", ReadStatus::ok, 0.1f},
      {"(F12.0)", "16777217", ReadStatus::ok, 16777216.0f},  // ties to even in binary
      {"(F10.2)", "1E2", ReadStatus::ok, 1.0f},  // implied decimals apply before the exponent
      {"(F10.0)", "1E-50", ReadStatus::ok, 0.0f},
      {"(E10.3)", " 0.123E+03", ReadStatus::ok, 123.0f},
      {"(E10.3)", "      1234", ReadStatus::ok, 1.234f},
      {"(1P,F10.0)", "       125", ReadStatus::ok, 12.5f},
      {"(1P,F10.0)", "     1.5E2", ReadStatus::ok, 150.0f},
      {"(F10.0)", "12a", ReadStatus::conversion_error, untouched},
      {"(F10.0)", "--1", ReadStatus::conversion_error, untouched},
      {"(F10.0)", "1.2.3", ReadStatus::conversion_error, untouched},
      {"(F10.0)", "1E", ReadStatus::conversion_error, untouched},
      {"(F10.0)", "1E+", ReadStatus::conversion_error, untouched},
      {"(F10.0)", ".", ReadStatus::conversion_error, untouched},
      {"(F10.0)", "-", ReadStatus::conversion_error, untouched},
      {"(F10.0)", "E5", ReadStatus::conversion_error, untouched},
      {"(F10.0)", "1,5", ReadStatus::conversion_error, untouched},
      {"(F10.0)", "1.5\t", ReadStatus::conversion_error, untouched},
      {"(F10.0)", "Infinity", ReadStatus::conversion_error, untouched},
      {"(F10.0)", "NaN", ReadStatus::conversion_error, untouched},
      {"(F10.0)", "1E39", ReadStatus::conversion_error, untouched},  // beyond 32 bits
      {"(F10.0)", "-4E38", ReadStatus::conversion_error, untouched},
  };
  for (const auto& c : cases) {
    float value = untouched;
    EXPECT_EQ(read_internal(layout(c.layout), c.line, {&value}), c.status) << c.layout << " [" << c.line << "]";
    EXPECT_EQ(value, c.expected) << c.layout << " [" << c.line << "]";
  }
}

TEST(Read, ManyDigitsRoundOnce) {
  // Just above the midpoint between 1 and the next float, far down in the digits.
  std::string above = "1.000000059604644775390625" + std::string(250, '0') + "1";
  // Exactly 1 + 2^-24, which goes to the even neighbour 1.0. Going through a double first would
  // lose the final 1 of `above` and leave this same tie, so the digits have to be rounded to a
  // float in one step.
  std::string tie = "1.000000059604644775390625" + std::string(150, '0');
  float value = 0;
  ASSERT_EQ(read_internal(layout("(F300.0)"), above, {&value}), ReadStatus::ok);
  EXPECT_EQ(value, 1.00000012f);
  ASSERT_EQ(read_internal(layout("(F300.0)"), tie, {&value}), ReadStatus::ok);
  EXPECT_EQ(value, 1.0f);
}

// Short fields are converted by one float operation; every one must be strtof's nearest float.
TEST(Read, ShortDecimalsMatchStrtof) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> digits(1, 8), exponent(-14, 14), point(0, 8);
  int failures = 0;
  for (int k = 0; k < 200000 && failures < 10; ++k) {
    const int n = digits(random), at = point(random), e = exponent(random);
    char text[40];
    int len = 0;
    if (k % 3 == 0) text[len++] = '-';
    for (int i = 0; i < n; ++i) {
      // `at` is the number of digits after the point. With n = 3 and at = 1 the point goes before
      // the digit i = 2; at = 0 or at > n is met by no i and leaves a text without a point.
      if (i == n - at) text[len++] = '.';
      text[len++] = static_cast<char>('0' + random() % 10);
    }
    // The longest text, a sign, 8 digits, a point and E-14, has 14 characters and fits both the
    // buffer and the 20 columns.
    if (k % 4 != 0) len += std::snprintf(text + len, sizeof text - static_cast<std::size_t>(len), "E%d", e);
    text[len] = '\0';
    float value = untouched;
    // Comparing bits rather than values tells -0 from 0, which == takes as equal.
    if (read_internal(layout("(F20.0)"), text, {&value}) != ReadStatus::ok ||
        std::bit_cast<std::uint32_t>(value) != std::bit_cast<std::uint32_t>(std::strtof(text, nullptr))) {
      ++failures;
      ADD_FAILURE() << text << " read as " << value;
    }
  }
}

struct IntegerCase {
  const char* layout;
  const char* line;
  ReadStatus status;
  std::int32_t expected;
};

TEST(Read, Integers) {
  // The digits of the lowest value, 2147483648, do not fit a positive 32-bit integer, so the sign
  // has to count in the range check: the same digits without it fail. Columns past the width are
  // ignored, as 12345 under I3 gives 123.
  const std::vector<IntegerCase> cases = {
      {"(I5)", "  -12", ReadStatus::ok, -12},
      {"(I5)", "1 2", ReadStatus::ok, 12},
      {"(I5)", " +7  ", ReadStatus::ok, 7},
      {"(I3)", "   ", ReadStatus::ok, 0},
      {"(I3)", "", ReadStatus::ok, 0},
      {"(I3)", "12345", ReadStatus::ok, 123},
      {"(I11)", "-2147483648", ReadStatus::ok, std::numeric_limits<std::int32_t>::min()},
      {"(I11)", " 2147483647", ReadStatus::ok, 2147483647},
      {"(I11)", " 2147483648", ReadStatus::conversion_error, -1},
      {"(I3)", "1.0", ReadStatus::conversion_error, -1},
      {"(I3)", "1E2", ReadStatus::conversion_error, -1},
      {"(I3)", "  -", ReadStatus::conversion_error, -1},
      {"(I3)", "1-2", ReadStatus::conversion_error, -1},
      {"(I3)", "x", ReadStatus::conversion_error, -1},
  };
  for (const auto& c : cases) {
    std::int32_t value = -1;
    EXPECT_EQ(read_internal(layout(c.layout), c.line, {&value}), c.status) << c.layout << " [" << c.line << "]";
    EXPECT_EQ(value, c.expected) << c.layout << " [" << c.line << "]";
  }
}

TEST(Read, Logicals) {
  struct Case {
    const char* layout;
    const char* line;
    ReadStatus status;
    bool expected;
  };
  // The first character after blanks and an optional point decides, in upper or lower case. Unlike
  // a numeric field, a blank one is an error. `value` starts as true, so true in the failing rows
  // means unchanged.
  const std::vector<Case> cases = {
      {"(L5)", "    T", ReadStatus::ok, true},
      {"(L5)", " .f  ", ReadStatus::ok, false},
      {"(L7)", ".TRUE.", ReadStatus::ok, true},
      {"(L1)", "t", ReadStatus::ok, true},
      {"(L2)", "  ", ReadStatus::conversion_error, true},
      {"(L3)", " X ", ReadStatus::conversion_error, true},
      {"(L3)", " . ", ReadStatus::conversion_error, true},
  };
  for (const auto& c : cases) {
    bool value = true;
    EXPECT_EQ(read_internal(layout(c.layout), c.line, {&value}), c.status) << c.layout << " [" << c.line << "]";
    EXPECT_EQ(value, c.expected) << c.layout << " [" << c.line << "]";
  }
}

TEST(Read, Texts) {
  struct Case {
    const char* layout;
    const char* line;
    int length;
    std::string expected;
  };
  // A field wider than the text gives its last columns: A5 into length 2 skips 5 - 2 = 3 columns,
  // so ABCD leaves D and a blank from beyond the line. A without a width takes `length` columns.
  const std::vector<Case> cases = {
      {"(A3)", "ABC", 5, "ABC  "},   // padded on the right
      {"(A5)", "ABCDE", 3, "CDE"},   // rightmost characters
      {"(A)", "ABCDEFG", 4, "ABCD"},
      {"(A)", "AB", 4, "AB  "},
      {"(A5)", "AB", 3, "   "},      // the field's last columns lie beyond the line
      {"(A5)", "ABCD", 2, "D "},
      {"(2X,A2)", "ABCDEF", 2, "CD"},
  };
  for (const auto& c : cases) {
    std::string value = "junk";
    EXPECT_EQ(read_internal(layout(c.layout), c.line, {Text{&value, c.length}}), ReadStatus::ok) << c.layout;
    EXPECT_EQ(value, c.expected) << c.layout << " [" << c.line << "]";
  }
}

TEST(Read, ShortLineReadsAsBlanks) {
  std::string name;
  float value = untouched;
  EXPECT_EQ(read_internal(layout("(A8,2X,F10.0)"), "ABCDE", {Text{&name, 8}, &value}), ReadStatus::ok);
  EXPECT_EQ(name, "ABCDE   ");
  EXPECT_EQ(value, 0.0f);
}

TEST(Read, Positioning) {
  std::int32_t a = 0, b = 0;
  // Columns count from 1 and T may go back: T5 reads 56, then T1 reads 12 from the start.
  EXPECT_EQ(read_internal(layout("(T5,I2,T1,I2)"), "12345678", {&a, &b}), ReadStatus::ok);
  EXPECT_EQ(a, 56);
  EXPECT_EQ(b, 12);
  // On input a quoted text skips as many columns as it has characters without comparing them, so
  // 'ab' passes over the two points.
  EXPECT_EQ(read_internal(layout("(2X,I2,'ab',I1)"), "xx34..7", {&a, &b}), ReadStatus::ok);
  EXPECT_EQ(a, 34);
  EXPECT_EQ(b, 7);
  // Codes beyond the last target are not looked at.
  EXPECT_EQ(read_internal(layout("(I2,I2)"), " 1xx", {&a}), ReadStatus::ok);
  EXPECT_EQ(a, 1);
}

TEST(Read, LinesAndReversion) {
  StringLines lines("  1\n  2\r\n  3  4\n  5  6\n  7\n");
  std::int32_t v[4] = {};
  ASSERT_EQ(read(layout("(I3)"), lines, {&v[0]}), ReadStatus::ok);
  ASSERT_EQ(read(layout("(I3)"), lines, {&v[1]}), ReadStatus::ok);  // each read takes a new line
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  // Two I3 serve two targets; the other two make the layout start over, which takes the next line.
  ASSERT_EQ(read(layout("(2I3)"), lines, {&v[0], &v[1], &v[2], &v[3]}), ReadStatus::ok);
  EXPECT_EQ(v[0], 3);
  EXPECT_EQ(v[1], 4);
  EXPECT_EQ(v[2], 5);
  EXPECT_EQ(v[3], 6);
  // One line is left and the slash asks for another. The 7 converted before that stays in v[0].
  EXPECT_EQ(read(layout("(I3,/,I3)"), lines, {&v[0], &v[1]}), ReadStatus::end_of_file);
  EXPECT_EQ(v[0], 7);
  EXPECT_EQ(read(layout("(I3)"), lines, {&v[0]}), ReadStatus::end_of_file);
}

TEST(Read, SlashMovesToTheNextLine) {
  StringLines lines("A 1\nB 2\n");
  std::string a, b;
  std::int32_t i = 0, j = 0;
  EXPECT_EQ(read(layout("(A1,I2,/,A1,I2)"), lines, {Text{&a, 1}, &i, Text{&b, 1}, &j}), ReadStatus::ok);
  EXPECT_EQ(a + b, "AB");
  EXPECT_EQ(i * 10 + j, 12);
  // A source without lines is at its end, while an empty line given to read_internal is read as
  // blanks.
  StringLines empty("");
  EXPECT_EQ(read(layout("(I2)"), empty, {&i}), ReadStatus::end_of_file);
  EXPECT_EQ(read_internal(layout("(I2,/,I2)"), " 1", {&i, &j}), ReadStatus::end_of_file);
}

TEST(Read, MisuseFailsToConvert) {
  float f = 0;
  std::int32_t i = 0;
  EXPECT_EQ(read_internal(layout("(I3)"), "  1", {&f}), ReadStatus::conversion_error);
  EXPECT_EQ(read_internal(layout("(F3.0)"), "  1", {&i}), ReadStatus::conversion_error);
  EXPECT_EQ(read_internal(layout("(I3"), "  1", {&i}), ReadStatus::conversion_error);
  EXPECT_EQ(read_internal(Layout(), "  1", {&i}), ReadStatus::conversion_error);
  // A broken layout still consumes its line.
  StringLines lines("  1\n  2\n");
  EXPECT_EQ(read(layout("(I3"), lines, {&i}), ReadStatus::conversion_error);
  EXPECT_EQ(read(layout("(I3)"), lines, {&i}), ReadStatus::ok);
  EXPECT_EQ(i, 2);
}

// What a write produces, a read with the same layout gives back.
TEST(Read, RoundTripOfAReportLine) {
  // The values have few enough digits to be written without loss: -6.5e-7 becomes -6.5000E-07, and
  // its exponent keeps 1P from scaling it on the way back.
  const Layout& line = layout("(1X,I4,F10.3,1P,E12.4,0P,L2,1X,A6)");
  std::string out;
  write(line, {-17, 3.25f, -6.5e-7f, true, std::string_view("NAME")}, out);
  std::int32_t i = 0;
  float f = 0, e = 0;
  bool l = false;
  std::string s;
  // The newline that write adds is no part of the line. NAME was right-aligned in A6, hence the
  // two blanks in `s`.
  ASSERT_EQ(read_internal(line, std::string_view(out).substr(0, out.size() - 1), {&i, &f, &e, &l, Text{&s, 6}}),
            ReadStatus::ok);
  EXPECT_EQ(i, -17);
  EXPECT_EQ(f, 3.25f);
  EXPECT_EQ(e, -6.5e-7f);
  EXPECT_TRUE(l);
  EXPECT_EQ(s, "  NAME");
}

}  // namespace
}  // namespace halveron::records
