// A whole small deck through the run driver: flows, salinity, CBOD and DO.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "hyd_reach.h"
#include "model/run_driver.h"
#include "model/solver.h"

namespace halveron::model::test {
namespace {

std::string fixture_text() {
  std::ifstream in(std::string(HALVERON_FIXTURES) + "/hydraulics/small_reach.deck");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first `lines` lines of the deck.
std::string cut_after(const std::string& text, int lines) {
  std::size_t end = 0;
  for (int k = 0; k < lines; ++k) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

struct DeckRun {
  ScratchDirectory scratch;
  std::unique_ptr<ModelState> s = std::make_unique<ModelState>();
  Streams io;
  records::StringLines deck;
  int nerror = -1;
  explicit DeckRun(std::string text) : deck(std::move(text)) {
    io.run.deck = &deck;
    io.run.datafile = "small_reach.deck";
    io.run.clock = [] { return LocalTime{2026, 12, 22, 1, 0}; };
    for (int k = 1; k <= 40; ++k) s->sens_factor[k] = k == 7 ? 0.0f : 1.0f;
    run_steady_state(*s, io.run, nerror);
  }
};

TEST(HydDeck, SmallReachSolvesSalinityCbodAndDo) {
  DeckRun r(fixture_text());
  ModelState& s = *r.s;
  ASSERT_EQ(r.nerror, 0) << r.io.window.text() << r.io.report.text();
  EXPECT_TRUE(s.modelled[2] && s.modelled[5] && s.modelled[6]);

  // 100 cfs through 250 sq ft: a junction volume of 250 x 5280 cu ft.
  const double volume = 250.0 * 5280, kd = 0.3 * volume / 86400;
  double cbod = 20;
  for (int j = 11; j >= 1; --j) {
    cbod *= 100 / (100 + kd);
    EXPECT_NEAR(s.pred_salinity[j], 10.0f, 1e-4f) << j;
    EXPECT_NEAR(s.pred_cbod[j], cbod, 1e-4 * 20) << j;
  }
  // 0.4 ft/s, 5 ft deep: (0.4 x 6.56 + 1) / 5 x 2.18 per day before the salinity correction.
  const double saturation = oxygen_saturation(20.0f, 10.0f);
  const double ka = (0.4 * 6.56 + 1) / 5 * 2.18 * std::exp(2.20739 - 0.0059 * 10) / saturation;
  EXPECT_NEAR(s.do_saturation[11], 8.572, 0.002);
  EXPECT_NEAR(s.reaeration_rate[11], ka, 1e-4);
  // The top junction: headwater oxygen, reaeration and the CBOD demand against the outflow.
  const double k = ka * volume / 86400;
  const double top = (100 * 8.0 + k * saturation - 0.3 * s.pred_cbod[11] * volume / 86400) / (100 + k);
  EXPECT_NEAR(s.pred_do[11], top, 1e-4);
  for (int j = 1; j <= 11; ++j) EXPECT_LT(s.pred_do[j], 8.0f) << j;

  const std::string& report = r.io.report.text();
  std::size_t at = 0;
  for (const char* key : {"DEPTH, WIDTH, AND VELOCITY DEPENDENT CALCULATIONS",
                          "OUTFLOW AT DOWNSTREAM JUNCTION =     100.0 CFS", "PREDICTED FLOWS (CFS)",
                          "SALI INPUT VALUES", "PREDICTED CONCENTRATIONS FOR SALI (MG/L)", "CBOD INPUT VALUES",
                          "PREDICTED CONCENTRATIONS FOR CBOD (MG/L)", "COMPUTED OXYGEN SATURATION CONCENTRATIONS",
                          "COMPUTED REAERATION RATES (1/DAY) USING VELDANICA EQUATION AND TEMPERATURE CORRECTED",
                          "DO INPUT VALUES", "PREDICTED CONCENTRATIONS FOR DO (MG/L)"}) {
    const auto found = report.find(key, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << key << "\n" << report;
    at = found;
  }
  EXPECT_EQ(report.find(" ***** "), std::string::npos) << report;
  EXPECT_TRUE(std::ifstream("temp.txt").good());  // the flow trace, in the current directory
}

TEST(HydDeck, EndOfDeckInsideAGroupEndsTheRun) {
  struct Case {
    const char* where;
    int lines;  // deck lines kept
  };
  for (const Case& c : {Case{"flow group", 13}, Case{"CBOD group", 19}}) {
    DeckRun r(cut_after(fixture_text(), c.lines));
    EXPECT_EQ(r.nerror, 1) << c.where << "\n" << r.io.report.text();
    char message[80];
    std::snprintf(message, sizeof message, " ***** UNEXPECTED END OF INPUT FILE AFTER LINE NUMBER %5d\n", c.lines);
    EXPECT_NE(r.io.window.text().find(message), std::string::npos) << c.where << "\n" << r.io.window.text();
    EXPECT_NE(r.io.report.text().find(message), std::string::npos) << c.where;
    EXPECT_EQ(r.s->pred_cbod[1], 0.0f) << c.where;
    EXPECT_EQ(r.io.report.text().find("ZERO DIVISOR"), std::string::npos) << c.where;
  }
}

TEST(HydDeck, ByteOrderMarkIsNotPartOfTheTitle) {
  DeckRun r("\xEF\xBB\xBF" + fixture_text());
  ASSERT_EQ(r.nerror, 0) << r.io.window.text();
  EXPECT_EQ(r.s->title, records::fixed("SMALL UNIFORM TEST REACH: FLOW, SALINITY, CBOD AND DO", 80));
  EXPECT_EQ(r.io.report.text().find("\xEF\xBB\xBF"), std::string::npos);
}

// Salinity acts in ppt in the saturation formula; a value far above sea water (usually one
// given in mg/L) ends the run before the DO group instead of giving a saturation near zero.
TEST(HydDeck, SalinityBeyondTheSaturationFormulaEndsTheRun) {
  struct Case {
    const char* salinity;  // F10 field of the headwater SALI card
    bool accepted;
  };
  const std::string message =
      " ***** SALINITY ABOVE 70 PPT AT JUNCTION    1: OXYGEN SATURATION NOT COMPUTED\n";
  for (const Case& c : {Case{"      35.0", true}, Case{"      70.0", true}, Case{"      70.5", false},
                        Case{"   12000.0", false}}) {
    std::string text = fixture_text();
    const std::string card = "HEAD            10.0     100.0      10.0";
    text.replace(text.find(card) + 30, 10, c.salinity);
    DeckRun r(text);
    SCOPED_TRACE(c.salinity);
    EXPECT_EQ(r.nerror, c.accepted ? 0 : 1) << r.io.window.text();
    EXPECT_EQ(r.io.window.text().find(message) != std::string::npos, !c.accepted) << r.io.window.text();
    EXPECT_EQ(r.io.report.text().find(message) != std::string::npos, !c.accepted);
    EXPECT_EQ(r.io.report.text().find("PREDICTED CONCENTRATIONS FOR DO") != std::string::npos, c.accepted);
    if (c.accepted) {
      EXPECT_GT(r.s->do_saturation[1], 4.0f);
    }
  }
}

}  // namespace
}  // namespace halveron::model::test
