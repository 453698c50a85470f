/*
 * Checks how sensitivity parameter lines become sets of a code and its values, and how sets become
 * file text again. Reading for execution takes the unit tables and drops codes it does not know,
 * while reading for the dialog takes no tables and keeps such rows. In both, a set's run count
 * reaches to its last nonzero value.
 */
#include "shell/sensitivity_parameters.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/units.h"

namespace halveron::shell {
namespace {

std::unique_ptr<graphics::GraphicsState> codes() {
  auto g = std::make_unique<graphics::GraphicsState>();
  graphics::fill_unit_tables(*g);
  return g;
}

TEST(SensitivityParameters, ExecutionKeepsKnownCodesInOrderAndCountsRuns) {
  auto g = codes();
  records::StringLines file(
      "COXY         10.0   -10.0\n"
      "NOSUCH       50.0\n"           // unknown: skipped, the rest keep their order
      "TEMP          2.0       0\n"   // trailing zero makes no run
      "SEDI            0    10.0     0.0      5.\n"  // a zero between values is a run
      "REAER           0       0\n"   // all zero: a set without runs
      "coxy         10.0\n");         // codes are case sensitive
  SensitivitySets p;
  read_for_execution(p, file, *g);
  // Six lines less NOSUCH and the lower-case coxy leave four sets. The assertion stops the test
  // here on another count, since the lines below index up to sets[3].
  ASSERT_EQ(p.sets.size(), 4u);
  EXPECT_EQ(p.sets[0].code, "COXY    ");
  EXPECT_EQ(p.sets[1].code, "TEMP    ");
  EXPECT_EQ(p.sets[0].code_index, 3);
  EXPECT_EQ(p.sets[1].code_index, 7);
  EXPECT_EQ(p.sets[2].code_index, 6);
  EXPECT_EQ(p.sets[3].code_index, 16);
  EXPECT_EQ(p.sets[0].runs(), 2);
  EXPECT_EQ(p.sets[1].runs(), 1);
  EXPECT_EQ(p.sets[2].runs(), 4);
  EXPECT_EQ(p.sets[3].runs(), 0);
  // 2 + 1 + 4 + 0: SEDI counts four because its last nonzero value, 5, stands fourth, leading zero
  // included.
  EXPECT_EQ(p.runs(), 7);
  EXPECT_EQ(p.sets[0].values[1], -10.0f);
  EXPECT_EQ(p.sets[2].values[3], 5.0f);
}

TEST(SensitivityParameters, AtMost21LinesAreRead) {
  auto g = codes();
  std::string text;
  // The same code on each line also shows that duplicates stay separate sets, one run apiece.
  for (int k = 0; k < 25; ++k) text += "DISP         10.0\n";
  records::StringLines file(text);
  SensitivitySets p;
  read_for_execution(p, file, *g);
  EXPECT_EQ(p.sets.size(), 21u);
  EXPECT_EQ(p.runs(), 21);
}

TEST(SensitivityParameters, DialogKeepsEveryRowAndWhatPrecedesAFaultyField) {
  records::StringLines file(
      "COXY         10.0   -10.0     3.0     4.0\n"
      "NOSUCH       50.0\n"
      "DISP         10.0     1O.0    5.0\n"
      " \n");
  SensitivitySets p;
  read_for_dialog(p, file);
  ASSERT_EQ(p.sets.size(), 4u);
  EXPECT_EQ(p.sets[1].code, "NOSUCH  ");
  EXPECT_EQ(p.sets[0].runs(), 4);
  EXPECT_EQ(p.sets[2].values[0], 10.0f);
  EXPECT_EQ(p.sets[2].values[1], 0.0f);
  // The second field holds a letter O, so reading stops there: 10.0 stays, and the valid 5.0
  // behind it is lost.
  EXPECT_EQ(p.sets[2].values[2], 0.0f) << "fields after the faulty one are not read";
  EXPECT_EQ(p.sets[2].runs(), 1);
  EXPECT_EQ(p.sets[3].code, std::string(8, ' '));
}

TEST(SensitivityParameters, FileTextForTheDialog) {
  SensitivitySets p;
  p.sets.push_back({"COXY    ", 0, {10.0f, -10.0f, 0.0f, 2.5f}});
  p.sets.push_back({});  // a blank row: left out
  p.sets.push_back({"TEMP    ", 0, {2.0f}});
  EXPECT_EQ(parameter_file_text(p, true),
            "COXY         10.0   -10.0     0.0     2.5     0.0     0.0     0.0     0.0\n"
            "TEMP          2.0     0.0     0.0     0.0     0.0     0.0     0.0     0.0\n");
  SensitivitySets empty;
  EXPECT_EQ(parameter_file_text(empty, true), " \n") << "OK with no row writes one blank line";
  EXPECT_EQ(parameter_file_text(empty, false), "") << "Save with no row writes nothing";

  EXPECT_EQ(shown_value(10.0f), "10.0");
  EXPECT_EQ(shown_value(-2.5f), "-2.5");
  // Starts nonzero so that the check after the empty box proves a zero was written.
  float v = 1.0f;
  EXPECT_TRUE(box_value("", v));
  EXPECT_EQ(v, 0.0f);
  EXPECT_TRUE(box_value("12.5", v));
  EXPECT_EQ(v, 12.5f);
  EXPECT_FALSE(box_value("1O", v));
  // The code is padded to eight columns, hence six blanks after FOO.
  EXPECT_EQ(unknown_code_message("FOO"), " ***** FOO      IS NOT A RECOGNIZABLE SENSITIVITY PARAMETER CODE");
}

}  // namespace
}  // namespace halveron::shell
