/*
 * Writes lists of values by layout and compares the resulting lines character by character,
 * newlines included. Most tests are tables passed to check, which calls written for each row and
 * goes on after a mismatch. They go from single fields to the order of codes, to what happens with
 * too few or too many values, and to whole table lines; the last ones cover misuse, appending,
 * fixed-length results and the form without a layout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "records/record.h"

namespace halveron::records {
namespace {

struct WriteCase {
  const char* layout;
  std::vector<Value> values;
  std::string expected;  // the lines written, each ended by '\n'
};

std::string written(const char* text, const std::vector<Value>& values) {
  std::string out;
  write(layout(text), std::span<const Value>(values), out);
  return out;
}

void check(const std::vector<WriteCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(written(c.layout, c.values), c.expected) << c.layout;
}

TEST(Write, Integers) {
  // The number after the point in Iw.m is a minimum of digits, zero-filled and not counting the
  // sign: -7 under I6.4 is -0007 in six columns. With a minimum of 0 the value 0 leaves the field
  // blank.
  check({
      {"(I2.2,':',I2.2)", {7, 5}, "07:05\n"},
      {"(I5)", {-42}, "  -42\n"},
      {"(I3)", {-12}, "-12\n"},
      {"(I2)", {-12}, "**\n"},
      {"(I3)", {1234}, "***\n"},
      {"(I6.4)", {-7}, " -0007\n"},
      {"(I3.0)", {0}, "   \n"},
      {"(I11)", {std::numeric_limits<std::int32_t>::min()}, "-2147483648\n"},
      {"(3I2)", {1, 2, 3}, " 1 2 3\n"},
  });
}

TEST(Write, FixedPoint) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The 0 before the point gives way when the field is one column short: 0.5 under F4.3 is .500.
  // If that is not enough the field fills with stars, as for -.50 in three columns.
  check({
      {"(F5.2)", {0.125f}, " 0.12\n"},  // exact tie goes to even
      {"(F5.2)", {0.375f}, " 0.38\n"},
      {"(F3.0)", {2.5f}, " 2.\n"},
      {"(F3.0)", {3.5f}, " 4.\n"},
      {"(F5.1)", {0.05f}, "  0.1\n"},  // 0.05f lies just above 0.05
      {"(F4.1)", {100.0f}, "****\n"},
      {"(F4.3)", {0.5f}, ".500\n"},
      {"(F5.3)", {0.5f}, "0.500\n"},
      {"(F3.2)", {0.0f}, ".00\n"},
      {"(F4.2)", {-0.5f}, "-.50\n"},
      {"(F3.2)", {-0.5f}, "***\n"},
      {"(F8.2)", {-1234.567f}, "-1234.57\n"},
      {"(F10.3)", {123456.7f}, "123456.703\n"},  // the float's own digits
      {"(F6.2)", {-0.001f}, "  0.00\n"},         // no minus sign on a rounded zero
      {"(F6.2)", {-0.0f}, "  0.00\n"},
      {"(F6.2)", {nan}, "******\n"},
      {"(F6.2)", {-inf}, "******\n"},
      {"(F12.1)", {3.0e38f}, "************\n"},
      {"(3F5.1)", {1.0f, 2.0f, 3.0f}, "  1.0  2.0  3.0\n"},
  });
}

TEST(Write, ScaleFactor) {
  // With F the factor multiplies the value: -2P makes 1250 into 12.5, a tie that goes to 12. With
  // E the value stays the same and the point moves against the exponent: 123.456 under 2P,E10.3 is
  // 12.35E+01. Rounding can carry into the exponent, as 9.9996 becomes 1.000E+01.
  check({
      {"(1P,F6.2)", {1.5f}, " 15.00\n"},
      {"(1P,F6.2,0P,F6.2)", {1.5f, 1.5f}, " 15.00  1.50\n"},
      {"(-1P,F8.3)", {123.456f}, "  12.346\n"},
      {"(-2P,F6.0)", {1250.0f}, "   12.\n"},  // tie at the hundreds goes to even
      {"(-2P,F6.0)", {1350.0f}, "   14.\n"},
      {"(-2P,F6.0)", {0.9f}, "    0.\n"},
      {"(1P,E10.3)", {123.456f}, " 1.235E+02\n"},
      {"(1PE10.3)", {123.456f}, " 1.235E+02\n"},
      {"(2P,E10.3)", {123.456f}, " 12.35E+01\n"},
      {"(-1P,E10.3)", {123.456f}, " 0.012E+04\n"},
      {"(1P,E9.3)", {123.456f}, "1.235E+02\n"},
      {"(1P,E8.3)", {123.456f}, "********\n"},
      {"(1P,E10.3)", {9.9996f}, " 1.000E+01\n"},
      {"(1P,E10.3)", {0.0f}, " 0.000E+00\n"},
      {"(1P,E10.3)", {-0.0f}, " 0.000E+00\n"},
      {"(1P,E10.3)", {-3.4e38f}, "-3.400E+38\n"},
      {"(1P,E10.3)", {1.0e-45f}, " 1.401E-45\n"},  // the smallest subnormal
      {"(1P,E9.3)", {-1.0f}, "*********\n"},
      {"(1P,E11.4)", {-0.000123456f}, "-1.2346E-04\n"},
  });
}

TEST(Write, Exponent) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  check({
      {"(E10.3)", {123.456f}, " 0.123E+03\n"},
      {"(E10.3)", {0.0f}, " 0.000E+00\n"},
      {"(E10.3)", {-0.0001234f}, "-0.123E-03\n"},
      {"(E9.3)", {-0.0001234f}, "-.123E-03\n"},
      {"(E8.3)", {-0.0001234f}, "********\n"},
      {"(E12.4)", {3.4e38f}, "  0.3400E+39\n"},
      {"(E12.4)", {1.0e-40f}, "  0.1000E-39\n"},  // subnormal
      {"(E10.3)", {nan}, "**********\n"},
  });
  // Only a negative scale factor brings a 32-bit real to a three-digit exponent.
  std::string expected = "0." + std::string(70, '0') + "10000+101\n";
  // 1.0e30 is 0.1E+31; moving the point 70 places gives 70 zeros, five digits and the exponent 31
  // + 70 = 101. Three digits push out the E, so the width is 2 + 75 + 4 = 81.
  EXPECT_EQ(written("(-70P,E81.75)", {1.0e30f}), expected);
}

TEST(Write, LogicalAndText) {
  // A short text is right-aligned and a long one keeps its first characters, whereas reading into
  // a short text keeps the last ones. A without a width takes the text's own length, trailing
  // blanks included.
  check({
      {"(L3)", {true}, "  T\n"},
      {"(L1,L1)", {false, true}, "FT\n"},
      {"(A5)", {std::string_view("AB")}, "   AB\n"},
      {"(A2)", {std::string_view("ABCD")}, "AB\n"},
      {"(A)", {std::string_view("AB  ")}, "AB  \n"},
      {"('warnflag=',L1)", {true}, "warnflag=T\n"},
      {"('IT''S ',A)", {std::string_view("OK")}, "IT'S OK\n"},
  });
}

TEST(Write, Positioning) {
  // T and X move the column without erasing: after ABCDEF, T2 puts x over B, 2X passes C and D,
  // and y replaces E. A skip at the end still lengthens the line.
  check({
      {"(I3,T2,'X')", {123}, "1X3\n"},
      {"('AB',T6,'C')", {}, "AB   C\n"},
      {"('ABCDEF',T2,'x',2X,'y')", {}, "AxCDyF\n"},
      {"(2X,'A',3X)", {}, "  A   \n"},
      {"('A',/,'B')", {}, "A\nB\n"},
      {"(/,5X,'ALL VALUES = ',F10.3)", {12.5f}, "\n     ALL VALUES =     12.500\n"},
      {"(/,/,'X')", {}, "\n\nX\n"},
      {"(A/A)", {std::string_view("P"), std::string_view("Q")}, "P\nQ\n"},
      {"(3('*'))", {}, "***\n"},
      // Skips before a data code, also past a scale factor and at the end of the record.
      {"(2X,(3X,I2))", {1, 2}, "      1\n    2\n"},
      {"(4X,1P,E10.3,2X)", {1.0f}, "     1.000E+00  \n"},
      {"('A',3X,I2)", {}, "A   \n"},
      {"('RIVER MILE OF FALL LINE =',T35,F10.2)", {12.0f},
       "RIVER MILE OF FALL LINE =              12.00\n"},
  });
  EXPECT_EQ(written("(124('*'))", {}), std::string(124, '*') + "\n");
}

TEST(Write, StopsAtFirstDataCodeWithoutValue) {
  // Quoted texts and slashes up to the first data code without a value are written, and nothing
  // after it: ' B=' appears, ' END' does not.
  check({
      {"(' ***** DATA CODE ',A8,' AT LINE NO.',I3,' DOES NOT EXIST')", {std::string_view("BOGUS   "), 12},
       " ***** DATA CODE BOGUS    AT LINE NO. 12 DOES NOT EXIST\n"},
      {"('A=',I3,' B=',I3,' END')", {1}, "A=  1 B=\n"},
      {"('A=',I3,/,'B=',I3)", {1}, "A=  1\nB=\n"},
      {"(A8,' X')", {}, "\n"},
      {"()", {}, "\n"},
  });
}

TEST(Write, ReversionWhenValuesRemain) {
  // The layout starts over on a new line from its last group at the outermost level, with that
  // group's repeat count. In (I1,2(I1,(I1,'.'))) the values 6 and 7 go to 2(...), not to the inner
  // (I1,'.'). A group without a data code ends the writing, so the 2 in (I1,2('x')) is dropped.
  check({
      {"(I3)", {1, 2, 3}, "  1\n  2\n  3\n"},
      {"('V',I2)", {1, 2}, "V 1\nV 2\n"},
      {"('X',2(I2))", {1, 2, 3, 4, 5}, "X 1 2\n 3 4\n 5\n"},
      {"('H',(I2))", {1, 2}, "H 1\n 2\n"},
      {"(I1,2(I1),'-',3(I1))", {1, 2, 3, 4, 5, 6, 7, 8}, "123-456\n78\n"},
      {"(I1,2(I1,(I1,'.')))", {1, 2, 3, 4, 5, 6, 7}, "123.45.\n67.\n"},
      {"('X')", {1}, "X\n"},  // no data code: nothing to revert to
      {"(I1,2('x'))", {1, 2}, "1xx\n"},
  });
}

// The four-entry and one-entry lines of the junction tables and their headings.
TEST(Write, ReportTables) {
  // 1P stays in force until another factor, so each later F6.2 needs 0P in front: without it 20.25
  // would be written as 202.50.
  const char* exponential =
      "(4X,I3,4X,F6.2,4X,1P,E10.3,4X,I3,4X,0P,F6.2,4X,1P,E10.3,4X,I3,4X,0P,F6.2,4X,1P,E10.3,4X,I3,4X,0P,F6.2,4X,"
      "1P,E10.3)";
  const char* decimal =
      "(4X,I3,4X,F6.2,4X,F10.3,4X,I3,4X,F6.2,4X,F10.3,4X,I3,4X,F6.2,4X,F10.3,4X,I3,4X,F6.2,4X,F10.3)";
  // Three values for each of the four entries. The last, 1.0e6, needs 11 columns with three
  // decimals, hence the stars under F10.3.
  std::vector<Value> entries = {1, 10.5f, 123.456f, 5, 20.25f, 0.001234f, 7, 30.0f, -5.5f, 9, 40.75f, 1.0e6f};
  check({
      {exponential, entries,
       "      1     10.50     1.235E+02      5     20.25     1.234E-03      7     30.00    -5.500E+00      9     "
       "40.75     1.000E+06\n"},
      {decimal, entries,
       "      1     10.50       123.456      5     20.25         0.001      7     30.00        -5.500      9     "
       "40.75    **********\n"},
      {"(4X,I3,4X,F6.2,4X,1P,E10.3)", {3, 0.5f, 2.0f}, "      3      0.50     2.000E+00\n"},
      {"(/,5X,'ALL VALUES = ',1P,E10.3)", {0.0f}, "\n     ALL VALUES =  0.000E+00\n"},
      {"(/,4X,A4,4X,'RIVER',18X,A4,4X,'RIVER',/,5X,'NO',6X,'MILE',9X,'VALUE',5X,'NO',6X,'MILE',9X,'VALUE',/)",
       {std::string_view("JUNC"), std::string_view("JUNC")},
       "\n    JUNC    RIVER                  JUNC    RIVER\n     NO      MILE         VALUE     NO      MILE"
       "         VALUE\n\n"},
  });
}

TEST(Write, MisuseShowsInTheLine) {
  // A value of the wrong type is used up and shown as stars, and the codes after it go on with the
  // next value.
  check({
      {"(F5.1)", {3}, "*****\n"},  // an integer handed to a real code
      {"(I3,I3)", {1.5f, 2}, "***  2\n"},
      {"(A,'|')", {true}, "*|\n"},
  });
  EXPECT_EQ(written("(I3", {1}), "?LAYOUT?\n");
  std::string out;
  write(Layout(), {1}, out);
  EXPECT_EQ(out, "?LAYOUT?\n");
}

TEST(Write, AppendsToWhatIsThere) {
  std::string out = "first\n";
  write(layout("(I2)"), {1}, out);
  write(layout("('A',T3,'B')"), {}, out);
  EXPECT_EQ(out, "first\n 1\nA B\n");
}

TEST(Write, Internal) {
  EXPECT_EQ(write_internal(layout("(F6.2)"), {1.5f}, 8), "  1.50  ");
  // The first line is an I3 holding 1; cut to two columns, only its blanks remain.
  EXPECT_EQ(write_internal(layout("(I3,/,I3)"), {1, 2}, 2), "  ");
  EXPECT_EQ(write_internal(layout("(A)"), {std::string_view("ABCDEF")}, 4), "ABCD");
}

TEST(Write, Free) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<Value> values;
    std::string expected;
  };
  // A nonzero real shows seven significant digits: 123.4560 has four decimals, 0.1000000 has
  // seven. Outside 0.1 to 1e7 it gets an exponent, but 0 does not. One blank precedes each value,
  // and an empty list still gives a blank.
  const std::vector<Case> cases = {
      {{5, -12}, " 5 -12\n"},
      {{1.5f, 123.456f, 0.1f}, " 1.500000 123.4560 0.1000000\n"},
      {{0.0f, 1.0e8f, 0.01f, -2.5e-5f}, " 0.000000 1.000000E+08 1.000000E-02 -2.500000E-05\n"},
      {{9999999.0f}, " 9999999.\n"},
      {{true, std::string_view("Q  ")}, " T Q  \n"},
      {{nan, std::numeric_limits<float>::infinity()}, " NaN Infinity\n"},
      {{}, " \n"},
  };
  for (const auto& c : cases) {
    std::string out;
    write_free(std::span<const Value>(c.values), out);
    EXPECT_EQ(out, c.expected);
  }
}

}  // namespace
}  // namespace halveron::records
