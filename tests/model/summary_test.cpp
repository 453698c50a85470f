/*
 * Checks the printed summary of predicted concentrations for a river of two junctions. The Summary
 * fixture fills a state by hand and ties a report and a window to a run; a test may then set
 * modelled flags before it calls write_summary. The flags decide which nitrogen columns appear,
 * and the lines are compared in full so that a shift of one column shows.
 */
#include "model/summary.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

namespace halveron::model {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Index 1 is the downstream end, since the arrays count from 1 and miles grow upstream. Arrays not
// set here, such as CBOD, are expected to print as zero.
struct Summary {
  std::unique_ptr<ModelState> s = std::make_unique<ModelState>();
  Report report;
  CollectingSink window;
  Run run;
  Summary() {
    report.open_in_memory();
    // The run points at members of this same object, so a copied or moved Summary would leave it
    // pointing into the old one.
    run.report = &report;
    run.window = &window;
    s->title = records::fixed("TEST RIVER", 80);
    s->n_junctions = 2;
    s->junction_mile[1] = 10.0f;
    s->junction_mile[2] = 12.5f;
    // Flow towards junction 1 is negative in the state but printed as positive. Two junctions have
    // one channel between them, so slot 2 lies past the last channel.
    s->channel_flow[1] = -120.0f;
    s->channel_flow[2] = -100.0f;  // the headwater flow
    for (int j = 1; j <= 2; ++j) {
      s->water_temp[j] = 25.0f;
      // NBOD and DO differ by junction, so swapped rows would be noticed.
      s->pred_nbod[j] = 1.25f * static_cast<float>(j);
      s->pred_no3[j] = 0.5f;
      s->pred_do[j] = 6.0f + static_cast<float>(j);
      s->pred_tds[j] = 450.0f;
    }
  }
};

TEST(Summary, AmmoniaVariantRunsFromTheUpstreamJunctionDown) {
  Summary t;
  write_summary(*t.s, t.run);
  auto lines = lines_of(t.report.text());
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[2], std::string(124, '*'));
  EXPECT_EQ(lines[3], records::fixed("TEST RIVER", 80));
  EXPECT_EQ(lines[4], "SUMMARY OF PREDICTED CONCENTRATIONS");
  EXPECT_EQ(lines[7], " JUNC  RKILO  RMILE       FLOW   TEMP   CBOD    NH3    NO3     DO  SALIN       TDS       CHL       SO4      CONS");
  EXPECT_EQ(lines[9].substr(0, 5), "    2") << "the upstream junction comes first";
  // Kilometres are miles times 1.609: 12.5 gives 20.11. Without an NBOD group the NH3 column shows
  // pred_nbod, here 1.25 * 2.
  EXPECT_EQ(lines[9], "    2  20.11  12.50   100.0000  25.00   0.00   2.50   0.50   8.00   0.00     450.0       0.0       0.0      0.00");
  EXPECT_EQ(lines[10], "    1  16.09  10.00   120.0000  25.00   0.00   1.25   0.50   7.00   0.00     450.0       0.0       0.0      0.00");
  EXPECT_EQ(t.window.text(), "     ..... SUMMARY PRINTOUT COMPLETED\n");
}

TEST(Summary, NbodVariantWhenAnNbodGroupRan) {
  Summary t;
  t.s->modelled[8] = true;
  t.s->modelled[9] = true;  // an NH3 group after it does not change the variant
  write_summary(*t.s, t.run);
  auto lines = lines_of(t.report.text());
  ASSERT_EQ(lines.size(), 11u);
  // The NO3 column is dropped too, although pred_no3 still holds 0.5.
  EXPECT_EQ(lines[7], " JUNC  RKILO  RMILE       FLOW   TEMP   CBOD   NBOD     DO  SALIN       TDS       CHL       SO4      CONS");
  EXPECT_EQ(lines[10], "    1  16.09  10.00   120.0000  25.00   0.00   1.25   7.00   0.00     450.0       0.0       0.0      0.00");
}

}  // namespace
}  // namespace halveron::model
