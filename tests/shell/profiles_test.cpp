/*
 * Checks the CSV text that profiles_csv makes of a run: which columns it offers and how it writes
 * their numbers. Each test fills a small ModelState by hand, and export_of carries it through
 * result_of into a RunResult, exports that and splits the text into a header and rows. The
 * assertions then find a cell by junction number and column caption. The state has to be filled
 * before export_of is called, because the parsed Csv holds strings and does not follow later
 * changes.
 */
#include "shell/profiles.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/plot_files.h"
#include "model/model_state.h"

namespace halveron::shell {
namespace {

// Splits at every comma and knows no quoting, so a caption with a comma in it would shift the
// columns after it. "a,,b" gives three fields, but "a,b," gives two, because getline yields
// nothing after a final comma.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, ',');) out.push_back(f);
  return out;
}

// Expects CR LF after every row, the last one included: "a\r\nb\r\n" gives "a" and "b" with no
// empty row at the end.
std::vector<std::string> rows(const std::string& csv) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < csv.size()) {
    const std::size_t end = csv.find("\r\n", at);
    out.push_back(csv.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

struct Csv {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> row;
  // Junctions count from 1, so junction 1 is row[0]. The marker for an unknown column is static
  // because a reference to it is returned.
  const std::string& at(int junction, const std::string& column) const {
    for (std::size_t k = 0; k < header.size(); ++k) {
      if (header[k] == column) return row[static_cast<std::size_t>(junction - 1)][k];
    }
    static const std::string missing = "<no column>";
    return missing;
  }
  bool has(const std::string& column) const { return at(1, column) != "<no column>"; }
};

// The run's result as the engine collects it from the state.
engine::RunResult result_of(const model::ModelState& s) {
  engine::RunResult run;
  const auto n = static_cast<std::size_t>(s.n_junctions);
  run.profiles.points = s.n_junctions;
  for (int i = 1; i <= s.n_junctions; ++i) {
    run.profiles.mile.push_back(s.junction_mile[i]);
    run.profiles.record[0].push_back(s.junction_mile[i] * 1.609f);
  }
  for (int r = 1; r <= engine::kRecords; ++r) {
    // Record 0 was filled above from the mile; the others are sized to one value per junction
    // before plot_record receives them.
    run.profiles.record[static_cast<std::size_t>(r)].resize(n);
    graphics::plot_record(s, r, run.profiles.record[static_cast<std::size_t>(r)]);
  }
  for (int k = 1; k <= 13; ++k) run.modelled[static_cast<std::size_t>(k)] = s.modelled[k];
  return run;
}

Csv export_of(const model::ModelState& s) {
  Csv csv;
  const auto lines = rows(profiles_csv(result_of(s)));
  csv.header = fields(lines.at(0));
  for (std::size_t k = 1; k < lines.size(); ++k) csv.row.push_back(fields(lines[k]));
  return csv;
}

std::unique_ptr<model::ModelState> three_junctions() {
  auto s = std::make_unique<model::ModelState>();
  s->n_junctions = 3;
  for (int i = 1; i <= 3; ++i) s->junction_mile[i] = static_cast<float>(i - 1);
  return s;
}

TEST(Profiles, ColumnsAreCaptionedAndLeaveOutReservedRecords) {
  auto s = three_junctions();
  const Csv plain = export_of(*s);
  for (const char* column : {"Salinity (ppt)", "Total Dissolved Solids (mg/L)", "Conservative Substance (mg/L)",
                             "Nitrogenous BOD (mg/L)", "CBOD Settling Rate (per day)",
                             "Cross-Sectional Area (sq ft)", "Flow (cfs)"}) {
    EXPECT_TRUE(plain.has(column)) << column;
  }
  for (const std::string& h : plain.header) {
    EXPECT_EQ(h.find("Reserved"), std::string::npos);
    EXPECT_FALSE(h.empty() || h.front() == ' ' || h.find("()") != std::string::npos) << h;
  }
  EXPECT_FALSE(plain.has("Chloride (mg/L)")) << "no chloride group, no column";
  EXPECT_FALSE(plain.has("Sulfate (mg/L)"));

  // These two flags bring in the chloride and sulfate columns that the first export had to leave
  // out.
  s->modelled[12] = true;
  s->modelled[13] = true;
  s->pred_chloride[2] = 41.5f;
  s->pred_sulfate[3] = 7.25f;
  const Csv both = export_of(*s);
  EXPECT_EQ(both.at(2, "Chloride (mg/L)"), "41.5");
  EXPECT_EQ(both.at(3, "Sulfate (mg/L)"), "7.25");
}

TEST(Profiles, ValuesReadBackToTheSameFloatAndBelowPrecisionAreZero) {
  auto s = three_junctions();
  s->channel_area[1] = 2.4135f;
  s->channel_area[2] = 12310.0f;
  s->channel_area[3] = 1.0f / 3.0f;
  s->pred_salinity[1] = 3.12e-43f;   // subnormal: what dispersion leaves far upstream
  s->pred_salinity[2] = -0.0f;
  s->pred_salinity[3] = 1.2e-38f;    // the smallest normal floats are still results
  const Csv csv = export_of(*s);
  EXPECT_EQ(csv.at(1, "Cross-Sectional Area (sq ft)"), "2.4135");
  EXPECT_EQ(csv.at(2, "Cross-Sectional Area (sq ft)"), "12310");
  const std::string third = csv.at(3, "Cross-Sectional Area (sq ft)");
  float back = 0;
  std::from_chars(third.data(), third.data() + third.size(), back);
  // One third has no exact decimal form, so the test parses the text and demands the identical
  // float instead of fixing the digits.
  EXPECT_EQ(back, 1.0f / 3.0f) << third;
  EXPECT_EQ(csv.at(1, "Salinity (ppt)"), "0");
  EXPECT_EQ(csv.at(2, "Salinity (ppt)"), "0");
  // 1.2e-38 lies just above the smallest normal float, about 1.175e-38, so zeroing has to stop at
  // the subnormals.
  EXPECT_EQ(csv.at(3, "Salinity (ppt)"), "1.2e-38");
}

}  // namespace
}  // namespace halveron::shell
