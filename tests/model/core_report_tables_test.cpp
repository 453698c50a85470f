/*
 * Checks the text of the report's four-column tables and the choice between decimal form,
 * exponential form and a single line for a repeated value. TableWriter loads a list into a model
 * state and an in-memory report, calls write_report_table and hands back the text, which is
 * compared whole, searched for a piece or parsed back into entry numbers. The last test goes
 * through write_predicted_table instead, which also changes the concentrations held in the state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/model_state.h"
#include "model/report_tables.h"
#include "model/run.h"

namespace {

using namespace halveron::model;

// All four column headings are written even when the entries fill fewer columns, so this text fits
// a table of any length.
const std::string kJuncHeadings =
    "\n"
    "    JUNC    RIVER                  JUNC    RIVER                  JUNC    RIVER                  JUNC    RIVER\n"
    "     NO      MILE         VALUE     NO      MILE         VALUE     NO      MILE         VALUE     NO      MILE         VALUE\n"
    "\n";

// One table's surroundings. The state is declared before the reference bound to it, because
// members are initialised in that order, and run points at the report beside it, so an object must
// stay where it was built.
struct TableWriter {
  std::unique_ptr<ModelState> state = std::make_unique<ModelState>();
  ModelState& s = *state;
  Report report;
  Run run;
  RealArray miles, values;

  TableWriter() {
    report.open_in_memory();
    run.report = &report;
  }

  const std::string& write(int exponential_format, const std::vector<float>& list, std::string_view label = "JUNC") {
    s.exponential_format = exponential_format;
    // The model's arrays count from 1, so list[0] goes to slot 1. Miles rise by 2.5 per entry,
    // which lets a reader derive the mile from the entry number: entry 4 lies at 7.50.
    for (std::size_t k = 0; k < list.size(); ++k) {
      miles[static_cast<int>(k) + 1] = 2.5f * static_cast<float>(k);
      values[static_cast<int>(k) + 1] = list[k];
    }
    write_report_table(s, run, label, static_cast<int>(list.size()), miles, values);
    return report.text();
  }
};

// The newline that ends the text adds no empty last line, which entry_numbers would otherwise
// return as an empty row.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ReportTable, WritesHeadingsThenEntriesDownTheColumnsInBothForms) {
  // Five entries in four columns leave a remainder of one, which goes below entry 1; the second
  // column therefore starts at entry 3.
  const std::vector<float> values = {1.5f, -2.25f, 3.0f, 1234.5678f, 0.5f};
  TableWriter decimal;
  EXPECT_EQ(decimal.write(0, values),
            kJuncHeadings +
                "      1      0.00         1.500      3      5.00         3.000      4      7.50      1234.568      5     10.00         0.500\n"
                "      2      2.50        -2.250\n");
  TableWriter exponential;
  EXPECT_EQ(exponential.write(1, values),
            kJuncHeadings +
                "      1      0.00     1.500E+00      3      5.00     3.000E+00      4      7.50     1.235E+03      5     10.00     5.000E-01\n"
                "      2      2.50    -2.250E+00\n");
}

TEST(ReportTable, ChannelTablesCarryTheirLabelInEveryHeading) {
  TableWriter w;
  const std::vector<std::string> lines = lines_of(w.write(0, {1.0f, 2.0f}, "CHAN"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            "    CHAN    RIVER                  CHAN    RIVER                  CHAN    RIVER                  CHAN    RIVER");
}

// Entry numbers of every table line, read from the 31-column entries; the river mile and the
// value of each entry must belong to that entry.
std::vector<std::vector<int>> entry_numbers(const std::string& text) {
  std::vector<std::vector<int>> rows;
  const std::vector<std::string> lines = lines_of(text);
  // The first four lines are a blank, two heading lines and another blank.
  for (std::size_t l = 4; l < lines.size(); ++l) {
    std::vector<int> row;
    // A row below the shorter columns holds just the first entry, so the loop stops where no full
    // 31 columns remain. Within an entry the number ends at column 7, the mile at 17 and the value
    // at 31.
    for (std::size_t at = 0; at + 31 <= lines[l].size(); at += 31) {
      const int entry = std::stoi(lines[l].substr(at + 4, 3));
      // EXPECT is needed here, since ASSERT works only in functions that return void.
      EXPECT_FLOAT_EQ(std::stof(lines[l].substr(at + 11, 6)), 2.5f * static_cast<float>(entry - 1)) << lines[l];
      EXPECT_FLOAT_EQ(std::stof(lines[l].substr(at + 21, 10)), static_cast<float>(entry)) << lines[l];
      row.push_back(entry);
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(ReportTable, NumbersEntriesDownTheColumnsAndPutsTheRemainderBelowTheFirst) {
  struct Case {
    int n;
    std::vector<std::vector<int>> rows;
  };
  // Columns two to four take N / 4 entries each and the first takes the remainder as well. For N =
  // 11 that is 2 each and 2 + 3 = 5 in the first, so the columns start at 1, 6, 8 and 10.
  const Case cases[] = {
      {3, {{1}, {2}, {3}}},
      {4, {{1, 2, 3, 4}}},
      {8, {{1, 3, 5, 7}, {2, 4, 6, 8}}},
      {10, {{1, 5, 7, 9}, {2, 6, 8, 10}, {3}, {4}}},
      {11, {{1, 6, 8, 10}, {2, 7, 9, 11}, {3}, {4}, {5}}},
  };
  for (const Case& c : cases) {
    std::vector<float> values;
    // Each value equals its entry number, as entry_numbers expects, and differing values keep the
    // table from shrinking to the repeated-value line.
    for (int k = 1; k <= c.n; ++k) values.push_back(static_cast<float>(k));
    TableWriter w;
    EXPECT_EQ(entry_numbers(w.write(0, values)), c.rows) << "N = " << c.n;
  }
}

TEST(ReportTable, ChoosesTheFormAndTheRepeatedValueLine) {
  struct Case {
    const char* name;
    int exponential_format;
    std::vector<float> values;
    std::string expected;  // the whole table for a repeated value, else a piece of it
    bool whole;
  };
  // With the flag at 0 the magnitudes decide: 100000 or 0.00099 turns the table exponential, while
  // 99999.9 and 0.001 stay decimal, and a zero beside them does not matter. The float nearest
  // 99999.9 prints as 99999.898. The leading blanks in the pieces check the width of the value
  // field too.
  const Case cases[] = {
      {"repeated, decimal", 0, std::vector<float>(10, 12.5f), "\n     ALL VALUES =     12.500\n", true},
      {"repeated, exponential", 1, std::vector<float>(10, 12.5f), "\n     ALL VALUES =  1.250E+01\n", true},
      {"zeros, decimal", 0, std::vector<float>(4, 0.0f), "\n     ALL VALUES =      0.000\n", true},
      {"zeros, exponential", 1, std::vector<float>(4, 0.0f), "\n     ALL VALUES =  0.000E+00\n", true},
      {"no entries", 0, {}, "\n     ALL VALUES =      0.000\n", true},
      {"repeated tiny value goes exponential", 0, std::vector<float>(3, 0.0005f), "\n     ALL VALUES =  5.000E-04\n", true},
      {"repeated negative is a table", 0, std::vector<float>(10, -1.0f), kJuncHeadings + "      1      0.00        -1.000", false},
      {"largest magnitude at the threshold stays decimal", 0, {99999.9f, 1.0f}, "     99999.898", false},
      {"above the threshold goes exponential", 0, {100000.0f, 1.0f}, "     1.000E+05", false},
      {"a negative magnitude counts", 0, {-100000.0f, 1.0f}, "    -1.000E+05", false},
      {"smallest decimal magnitude", 0, {0.001f, 0.0f}, "         0.001", false},
      {"below it goes exponential", 0, {0.00099f, 0.0f}, "     9.900E-04", false},
      {"plain values stay decimal", 0, {1.5f, 2.5f}, "         1.500", false},
  };
  // A new writer for each case keeps earlier tables out of the text.
  for (const Case& c : cases) {
    TableWriter w;
    const std::string& text = w.write(c.exponential_format, c.values);
    if (c.whole) {
      EXPECT_EQ(text, c.expected) << c.name;
    } else {
      EXPECT_NE(text.find(c.expected), std::string::npos) << c.name << "\n" << text;
    }
  }
}

TEST(PredictedConcentrations, NegativeResultsBecomeZeroWhetherOrNotTheyArePrinted) {
  for (bool printed : {true, false}) {
    TableWriter w;
    w.s.print_predictions = printed;
    w.s.exponential_format = 0;
    w.s.group_code = "DO  ";
    w.s.n_junctions = 2;
    w.s.junction_mile[1] = 0.0f;
    w.s.junction_mile[2] = 5.0f;
    w.s.conc[1] = -0.2f;
    w.s.conc[2] = 6.25f;
    write_predicted_table(w.s, w.run);
    // The stored value itself must change, not just its printed form, so this is checked with
    // printing off as well.
    EXPECT_EQ(w.s.conc[1], 0.0f);
    EXPECT_EQ(w.s.conc[2], 6.25f);
    const std::string stars(124, '*');
    // The title drops the trailing blanks of the group code, and the table shows 0.000 for the
    // -0.2 put in, so the replacement comes before the printing.
    const std::string expected = "\n\n" + stars + "\nPREDICTED CONCENTRATIONS FOR DO (MG/L)\n" + stars + "\n" +
                                 kJuncHeadings + "      1      0.00         0.000\n      2      5.00         6.250\n";
    EXPECT_EQ(w.report.text(), printed ? expected : std::string()) << "printed " << printed;
  }
}

}  // namespace
