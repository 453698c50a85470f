// Quality cards of one constituent group: wasteloads, fixed junctions, the inflow check, mixing.

#include <gtest/gtest.h>

#include <string>

#include "hyd_reach.h"
#include "model/quality_inputs.h"

namespace halveron::model::test {
namespace {

// Twenty half-mile sections; point inflows as the flow group left them.
std::unique_ptr<ModelState> reach_for(const std::string& group) {
  // Junction j lies at mile (j - 1) / 2. The code is padded to four characters, the form in which
  // the run driver stores it.
  auto s = uniform_reach(20, 10.0f);
  s->group_code = records::fixed(group, 4);
  s->print_load_inputs = true;
  return s;
}

// Stands in for the flow group: the point inflow is what the cards are checked against, the total
// is what dilutes the load.
void set_inflows(ModelState& s, int j, float point, float total) {
  s.point_inflow[j] = point;
  s.junction_inflow[j] = total;
}

// Mile 3.1 rounds to junction 7 as well, so both cards mix there: (4 x 5 + 6 x 10) / 10 = 8 mg/L.
// The 10 cfs of nonpoint water carry no load and dilute this to 8 x 10 / 20 = 4.
TEST(HydQualityInputs, MixesPointSourcesAndNonpointLoads) {
  auto s = reach_for("CBOD");
  Streams io;
  set_inflows(*s, 7, 10.0f, 20.0f);  // junction 7 at mile 3.0: 10 cfs point, 10 cfs nonpoint
  s->np_load[12] = 100.0f;           // lb/day per mile at a junction without inflow
  s->np_load[15] = -40.0f;           // a loss adds nothing
  Deck deck(io, card("CBOD", {3.0f, 4.0f, 5.0f}) + card("CBOD", {3.1f, 6.0f, 10.0f}) + card("STOP", {}));
  int nerror = 0;
  read_quality_group(*s, io.run, nerror);
  ASSERT_EQ(nerror, 0) << io.window.text();
  EXPECT_FLOAT_EQ(s->point_conc[7], 8.0f);
  EXPECT_FLOAT_EQ(s->inflow_conc[7], 4.0f);
  EXPECT_FLOAT_EQ(s->np_load[12], 50.0f);  // times the half-mile section
  // A load at a junction without water gets this tiny inflow, so that its concentration can be
  // computed without dividing by zero. Junction 7 already has water and keeps its 20 cfs.
  EXPECT_FLOAT_EQ(s->junction_inflow[12], 0.000001f);
  EXPECT_FLOAT_EQ(s->inflow_conc[12], 50.0f / (0.000001f * 5.3936f));
  EXPECT_EQ(s->inflow_conc[15], 0.0f);
  EXPECT_FLOAT_EQ(s->junction_inflow[7], 20.0f);
  EXPECT_EQ(s->n_fixed, 0);
  const std::string& report = io.report.text();
  const auto heading = report.find("CBOD INPUT VALUES");
  const auto point = report.find("*****     POINT SOURCE WASTELOAD CONCENTRATIONS (MG/L)     *****");
  const auto nonpoint = report.find("*****     NONPOINT SOURCE LOADS (LBS/DAY)     *****");
  ASSERT_NE(heading, std::string::npos) << report;
  EXPECT_LT(heading, point);
  EXPECT_LT(point, nonpoint);
  EXPECT_NE(nonpoint, std::string::npos);
}

// Flows of all cards at a junction are summed before the check, so 4 + 6 matches 10. Where flows
// of 5 and -5 cancel, a load of 5 x 10 - 5 x 4 = 30 remains without water to carry it, which is an
// error. A card with concentration 0 brings no load and passes even though its 7 cfs match
// nothing.
TEST(HydQualityInputs, LoadsThatDoNotMatchTheFlowGroupAreErrors) {
  struct Case {
    const char* what;
    float point_inflow;
    std::string cards;
    int errors;
  };
  const Case cases[] = {
      {"flows add up", 10.0f, card("DO", {3.0f, 4.0f, 5.0f}) + card("DO", {3.0f, 6.0f, 1.0f}), 0},
      {"flows short", 10.0f, card("DO", {3.0f, 9.0f, 5.0f}), 1},
      {"flows cancel, no point inflow", 0.0f, card("DO", {3.0f, 5.0f, 10.0f}) + card("DO", {3.0f, -5.0f, 4.0f}), 1},
      {"clean inflow without a card", 10.0f, "", 0},
      {"card without load", 0.0f, card("DO", {3.0f, 7.0f, 0.0f}), 0},
  };
  for (const Case& c : cases) {
    auto s = reach_for("DO");
    Streams io;
    set_inflows(*s, 7, c.point_inflow, c.point_inflow);
    Deck deck(io, c.cards + card("STOP", {}));
    int nerror = 0;
    read_quality_group(*s, io.run, nerror);
    EXPECT_EQ(nerror, c.errors) << c.what;
    const std::string message =
        " ***** THE INFLOW READ FOR DO AT RIVER MILE    3.00 (JUNCTION   7) IN THE QUALITY INPUT DOES NOT MATCH THE "
        "HYDRAULIC INPUT\n";
    EXPECT_EQ(io.window.text(), c.errors ? message : "") << c.what;
    EXPECT_EQ(io.report.text().find(message) != std::string::npos, c.errors == 1) << c.what;
    // Sections are still written after a mismatch.
    EXPECT_NE(io.report.text().find("DO INPUT VALUES"), std::string::npos) << c.what;
  }
}

// FIXED and FIXE are both accepted, and the SENS card is skipped: read as a wasteload, it would
// fail the inflow check. Fixing junction 9 twice keeps both entries in the list, but conc holds
// one value per junction, so the later 7.0 replaces 3.0 and is printed on both lines.
TEST(HydQualityInputs, FixedJunctionsAreListedInCardOrder) {
  auto s = reach_for("SALI");
  s->print_load_inputs = false;  // the fixed list is written regardless
  Streams io;
  Deck deck(io, card("FIXED", {4.0f, 0.0f, 0.0f, 3.0f}) + "! a comment\n" + card("SENS", {4.0f, 99.0f, 99.0f}) +
                    card("FIXE", {0.0f, 0.0f, 0.0f, 12.5f}) + card("FIXED", {4.0f, 0.0f, 0.0f, 7.0f}) +
                    card("STOP", {}));
  int nerror = 0;
  read_quality_group(*s, io.run, nerror);
  ASSERT_EQ(nerror, 0) << io.window.text();
  ASSERT_EQ(s->n_fixed, 3);
  EXPECT_EQ(s->fixed_junction[1], 9);
  EXPECT_EQ(s->fixed_junction[2], 1);
  EXPECT_EQ(s->fixed_junction[3], 9);
  EXPECT_EQ(s->conc[9], 7.0f);
  EXPECT_EQ(s->conc[1], 12.5f);
  // Four cards, the comment and STOP make six lines; the skipped SENS card counts as well.
  EXPECT_EQ(s->line_no, 6);
  EXPECT_EQ(io.report.text(),
            "\n"
            " *************************     FIXED JUNCTIONS\n"
            "\n"
            " \n"
            "     JUNCTION   9 AT RIVER MILE    4.00 IS FIXED AT  7.0000E+00 (MG/L)\n"
            "     JUNCTION   1 AT RIVER MILE    0.00 IS FIXED AT  1.2500E+01 (MG/L)\n"
            "     JUNCTION   9 AT RIVER MILE    4.00 IS FIXED AT  7.0000E+00 (MG/L)\n");
}

TEST(HydQualityInputs, BadCardsAndTheEndOfTheDeckStopTheGroup) {
  struct Case {
    std::string deck;
    std::string window;
  };
  const Case cases[] = {
      {card("NO3", {2.0f, 1.0f}) + "! note\n", " ***** UNEXPECTED END OF INPUT FILE AFTER LINE NUMBER     2\n"},
      {std::string("NO3       2.0       ONE\n") + card("STOP", {}),
       " ***** FORMAT ERROR AT LINE NUMBER   1:" + records::fixed("NO3       2.0       ONE", 60) + "\n"},
  };
  for (const Case& c : cases) {
    auto s = reach_for("NO3");
    Streams io;
    Deck deck(io, c.deck);
    int nerror = 0;
    read_quality_group(*s, io.run, nerror);
    EXPECT_EQ(nerror, 1);
    EXPECT_EQ(io.window.text(), c.window);
    EXPECT_EQ(io.report.text(), c.window);  // the message and nothing else
  }
}

}  // namespace
}  // namespace halveron::model::test
