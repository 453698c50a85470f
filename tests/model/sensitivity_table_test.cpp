/*
 * Checks the text of the sensitivity table, character by character in most places, against plot
 * data held in memory. A test fills the base profile and the runs of FakePlots, then Table::run
 * opens the report, builds the sets and has the table written from them. Sets take their runs from
 * one shared sequence, so the order of the runs must follow the order of the sets. The error count
 * and the window text show what happens when the runs give out too early.
 */
#include "model/sensitivity_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace halveron::model {
namespace {

// Runs held in memory in the order the execution makes them.
class FakePlots : public PlotReadBack {
 public:
  // code_index counts from 1, value is the per-cent change of the parameter, and the lowest entry
  // of oxygen is what the table prints.
  struct RunData {
    int code_index;
    float value;
    std::vector<float> oxygen;
  };
  std::vector<float> base;
  std::vector<RunData> runs;
  // Position of the run that read_run hands out next; it moves on across set boundaries.
  std::size_t next = 0;

  // The span is a view of base, not a copy, so base must not be resized while the table is being
  // written.
  bool read_base(int, std::span<const float>& oxygen) override {
    oxygen = base;
    return true;
  }
  // No count is handed back; the call just rewinds to the first run.
  bool read_count(int) override {
    next = 0;
    return true;
  }
  // Returning false once the runs are used up plays the part of a plot file that ends early; the
  // output arguments are then left as they were.
  bool read_run(int& code_index, float& value, std::span<const float>& oxygen) override {
    if (next >= runs.size()) return false;
    code_index = runs[next].code_index;
    value = runs[next].value;
    oxygen = runs[next].oxygen;
    ++next;
    return true;
  }
};

// Entry code - 1 describes a parameter code: code 3 is at index 2, code 16 at index 15. The other
// entries are 30 blanks.
std::vector<std::string> descriptions() {
  std::vector<std::string> d(40, std::string(30, ' '));
  d[2] = records::fixed("CBOD Deoxy Rate", 30);
  d[6] = records::fixed("Temperature", 30);
  d[15] = records::fixed("Reaeration", 30);
  return d;
}

// Blank lines inside the text are kept, but the line end after the last line adds no extra entry,
// so the line counts in the tests are exact.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

struct Table {
  FakePlots plots;
  Report report;
  CollectingSink window;
  int nerror = 0;
  std::vector<std::string> desc = descriptions();
  // parncol[s] is the number of runs in set s and parindx[s] its parameter code. Both lists need
  // the same length, as the loop is bounded by parncol alone.
  std::string run(int n, std::vector<int> parncol, std::vector<int> parindx) {
    report.open_in_memory();
    std::vector<TableSet> sets;
    for (std::size_t s = 0; s < parncol.size(); ++s) sets.push_back({parncol[s], parindx[s]});
    write_sensitivity_table(n, plots, sets, desc, "TEST RIVER", report, &window, nerror);
    return report.text();
  }
};

TEST(SensitivityTable, HeadingAndOneLinePerSet) {
  Table t;
  // The base minimum is 4.25. The first set takes two runs with minima 4.0 and 4.5, which are
  // -0.25 and +0.25 of 4.25, or -5.9 and 5.9 per cent. The second set takes the third run: -0.35 /
  // 4.25 is -8.2 per cent.
  t.plots.base = {6.0f, 4.25f, 5.0f};
  t.plots.runs = {{16, -10.0f, {4.0f, 5.0f}}, {16, 10.0f, {4.5f, 4.6f}}, {7, 2.0f, {3.9f}}};
  auto lines = lines_of(t.run(1, {2, 1}, {16, 7}));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "SENSITIVITY ANALYSIS SUMMARY");
  EXPECT_EQ(lines[2], records::fixed("TEST RIVER", 80));
  EXPECT_EQ(lines[4], "Base Model Minimum DO =  4.25");
  EXPECT_EQ(lines[6], "Parameter                    %Param    Min   %D.O.  %Param    Min   %D.O.  ");
  EXPECT_EQ(lines[7], "                                Chg    D.O.   Chg      Chg    D.O.   Chg   ");
  EXPECT_EQ(lines[9], "Reaeration                      -10.  4.00   -5.9       10.  4.50    5.9     ");
  EXPECT_EQ(lines[10], "Temperature                       2.  3.90   -8.2     ");
  EXPECT_EQ(t.nerror, 0);
}

TEST(SensitivityTable, SecondPlotIsSeparated) {
  Table t;
  t.plots.base = {5.0f};
  std::string text = t.run(2, {}, {});
  // Plot 2 opens with three line ends before the heading, whereas plot 1 has the heading on its
  // first line.
  EXPECT_EQ(text.substr(0, 4), "\n\n\nS");
}

// A base minimum of 0 has no per-cent change: 0 against another 0, asterisks otherwise.
// A set without runs shows its own description and no values.
TEST(SensitivityTable, ZeroBaseAndSetWithoutRuns) {
  Table t;
  t.plots.base = {0.0f, 3.0f};
  t.plots.runs = {{3, 10.0f, {0.0f}}, {3, -10.0f, {0.5f}}};
  // The empty set has no run to take a code from, so its description must come from parindx. It
  // must also use up no run, or the CBOD row would lose its first pair.
  auto lines = lines_of(t.run(1, {0, 2}, {7, 3}));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[4], "Base Model Minimum DO =  0.00");
  EXPECT_EQ(lines[9], "Temperature                    ");
  EXPECT_EQ(lines[10], "CBOD Deoxy Rate                  10.  0.00    0.0      -10.  0.50 ******     ");
}

TEST(SensitivityTable, ProfileAbove9999OverflowsItsField) {
  Table t;
  t.plots.base = {12000.0f};
  auto lines = lines_of(t.run(1, {}, {}));
  // 12000.00 needs eight characters and the field has five, so it is filled with asterisks.
  EXPECT_EQ(lines[4], "Base Model Minimum DO = *****");
}

TEST(SensitivityTable, MissingRunsStopTheTableWithAnError) {
  Table t;
  t.plots.base = {5.0f};
  t.plots.runs = {{3, 10.0f, {4.0f}}};
  // The set asks for two runs and one is held, so the second read fails. The report also has
  // heading text, hence the search there, while the window must hold the message alone.
  std::string text = t.run(1, {2}, {3});
  EXPECT_EQ(t.nerror, 1);
  EXPECT_NE(text.find(" ***** PLOT DATA FILE ENDS BEFORE THE SENSITIVITY TABLE IS COMPLETE"), std::string::npos);
  EXPECT_EQ(t.window.text(), " ***** PLOT DATA FILE ENDS BEFORE THE SENSITIVITY TABLE IS COMPLETE\n");
}

}  // namespace
}  // namespace halveron::model
