// The flow group: point flows, channel accumulation, balance at the mouth, hydraulics, trace.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hyd_reach.h"
#include "model/flows.h"

namespace halveron::model::test {
namespace {

// Ten one-mile sections from mile 0 to 10 (junction j at mile j-1), 50 ft wide, 5 ft deep.
std::unique_ptr<ModelState> flow_reach() {
  // Sets the constant terms of the width and depth laws, so the cross-section stays at 250 sq ft
  // whatever the flow. The loop runs to n_junctions because element 11, above the top junction,
  // needs a geometry too.
  auto s = uniform_reach(10, 10.0f);
  for (int i = 1; i <= s->n_junctions; ++i) {
    s->width_const_c[i] = 50.0f;
    s->depth_const_f[i] = 5.0f;
  }
  s->print_hydraulics = s->print_load_inputs = s->print_predictions = true;
  return s;
}

// Appends the STOP card, so callers pass the flow cards alone, and returns the number of errors.
// The trace file goes to a scratch directory that is gone on return.
int run_flows(ModelState& s, Streams& io, const std::string& cards) {
  ScratchDirectory scratch;
  Deck deck(io, cards + card("STOP", {}));
  int nerror = 0;
  read_flow_group(s, io.run, nerror);
  // The caller's io outlives the local deck, so the pointer is cleared before the deck is
  // destroyed.
  io.run.deck = nullptr;
  return nerror;
}

const std::string kHeadwater = card("HEAD", {10.0f, 100.0f});

// Flow toward the mouth is negative. Element 11 of channel_flow holds the headwater entering the
// top junction, and whatever reaches junction 1 is booked as its point outflow, which closes the
// balance at 100 cfs.
TEST(HydFlows, HeadwaterRunsThroughEveryChannelAndLeavesAtTheMouth) {
  auto s = flow_reach();
  Streams io;
  ASSERT_EQ(run_flows(*s, io, kHeadwater), 0) << io.window.text();
  EXPECT_EQ(s->channel_flow[11], -100.0f);
  EXPECT_EQ(s->point_inflow[11], 100.0f);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(s->channel_flow[i], -100.0f) << i;
  EXPECT_EQ(s->point_outflow[1], 100.0f);
  EXPECT_EQ(s->junction_inflow[11], 100.0f);
  EXPECT_EQ(s->junction_outflow[1], 100.0f);
  EXPECT_NE(io.report.text().find("\nTOTAL INFLOWS =     100.0 CFS\nTOTAL DIVERSIONS =       0.0 CFS\n"
                                  "OUTFLOW AT DOWNSTREAM JUNCTION =     100.0 CFS\n"),
            std::string::npos)
      << io.report.text();
}

// A diversion of 10 cfs at mile 4 acts on junction 5 and leaves 90 in channels 1 to 4. Taking 150
// at mile 5 exceeds the headwater, so channels 1 to 5 turn to +50 and the mouth supplies 50.
// Nonpoint inflow adds 2 cfs at each junction: 102 in channel 10, 120 in channel 1, 122 at the
// mouth. Evaporation and rain change the mouth balance but not the channel flows.
TEST(HydFlows, CardsAndNonpointFlowsShapeChannelFlowsAndTheBalance) {
  struct Case {
    const char* what;
    std::string cards;
    float nonpoint_in, evaporation;
    std::vector<float> channels;  // channel 1 first
    float headwater, mouth_in, mouth_out;
  };
  const std::vector<float> plain(10, -100.0f);
  // Each of the 11 junctions counts a full section, giving 2,904,000 sq ft; a rate of 1e-6 ft/s
  // therefore moves the mouth outflow by 2.904 cfs.
  const float surface = 11 * 5280.0f * 50.0f;  // sq ft of the whole reach
  const Case cases[] = {
      {"diversion at junction 5", kHeadwater + card("DIV", {4.0f, 0.0f, 10.0f}), 0, 0,
       {-90, -90, -90, -90, -100, -100, -100, -100, -100, -100}, -100, 0, 90},
      {"card above the reach", card("HI", {12.0f, 100.0f}), 0, 0, plain, 0, 0, 100},
      {"card below the reach", kHeadwater + card("LO", {-2.0f, 30.0f}), 0, 0, plain, -100, 30, 130},
      {"inputs of junction 1", kHeadwater + card("J1", {0.2f, 20.0f, 5.0f}), 0, 0, plain, -100, 20, 120},
      {"more out than in", kHeadwater + card("DIV", {5.0f, 0.0f, 150.0f}), 0, 0,
       {50, 50, 50, 50, 50, -100, -100, -100, -100, -100}, -100, 50, 0},
      {"nonpoint inflow 2 cfs per mile", kHeadwater, 2.0f, 0,
       {-120, -118, -116, -114, -112, -110, -108, -106, -104, -102}, -100, 0, 122},
      {"evaporation", kHeadwater, 0, 1e-6f, plain, -100, 0, 100 - 1e-6f * surface},
      {"rain", kHeadwater, 0, -1e-6f, plain, -100, 0, 100 + 1e-6f * surface},
  };
  for (const Case& c : cases) {
    auto s = flow_reach();
    Streams io;
    for (int j = 1; j <= 11; ++j) {
      s->nonpoint_inflow[j] = c.nonpoint_in;
      s->net_evaporation[j] = c.evaporation;
    }
    ASSERT_EQ(run_flows(*s, io, c.cards), 0) << c.what << io.window.text();
    for (int i = 1; i <= 10; ++i) EXPECT_FLOAT_EQ(s->channel_flow[i], c.channels[i - 1]) << c.what << " channel " << i;
    EXPECT_EQ(s->channel_flow[11], c.headwater) << c.what;
    EXPECT_NEAR(s->point_inflow[1], c.mouth_in, 1e-3f) << c.what;
    EXPECT_NEAR(s->point_outflow[1], c.mouth_out, 1e-3f) << c.what;
  }
}

// Width and depth follow coefficient x flow^exponent + constant, times a sensitivity factor. The
// flow enters by its size: channel flows are negative here, and -100 has no real square root.
TEST(HydFlows, GeometryFollowsPowerLawsAndSensitivityFactors) {
  auto s = flow_reach();
  Streams io;
  for (int i = 1; i <= 11; ++i) {
    s->width_coef_a[i] = 10.0f, s->width_exp_b[i] = 0.5f, s->width_const_c[i] = 5.0f;
    s->depth_coef_d[i] = 0.5f, s->depth_exp_e[i] = 0.3f, s->depth_const_f[i] = 1.0f;
  }
  // The tidal velocity shows up in mean_velocity[3] as 5.0, while advective_velocity[3] keeps flow
  // divided by area, about 0.32 ft/s.
  s->tidal_velocity[3] = 5.0f;
  s->sens_factor[1] = 1.1f;
  s->sens_factor[2] = 0.9f;
  ASSERT_EQ(run_flows(*s, io, kHeadwater), 0) << io.window.text();
  const double width = (10 * 10 + 5) * 1.1;                      // 100 cfs: 100^0.5 = 10
  const double depth = (0.5 * std::pow(100.0, 0.3) + 1) * 0.9;  // 2.6915 ft
  const double area = width * depth;
  for (int i : {1, 3, 10, 11}) {
    EXPECT_NEAR(s->channel_width[i], width, 1e-4) << i;
    EXPECT_NEAR(s->channel_depth[i], depth, 1e-5) << i;
    EXPECT_NEAR(s->channel_area[i], area, 1e-3) << i;
    EXPECT_NEAR(s->advective_velocity[i], 100 / area, 1e-6) << i;
    EXPECT_NEAR(s->mean_velocity[i], i == 3 ? 5.0 : 100 / area, 1e-6) << i;
  }
  // Every junction holds one section's volume; the residence time adds up from the top.
  const double volume = area * 5280, days = volume / (100 * 86400.0);
  for (int j : {1, 6, 11}) {
    EXPECT_NEAR(s->junction_volume[j], volume, 1e-5 * volume) << j;
    EXPECT_NEAR(s->surface_area[j], width * 5280, 1e-2) << j;
    EXPECT_NEAR(s->travel_time[j], (12 - j) * days, 1e-5 * days * 11) << j;
  }
}

// Both messages are written, but the depth alone raises the error count. A width of -1 is reported
// as zero width too, and the mean velocity stays 0 in both elements instead of coming from a
// division by a useless area.
TEST(HydFlows, ZeroDepthIsAnErrorAndZeroWidthOnlyAMessage) {
  auto s = flow_reach();
  Streams io;
  s->depth_const_f[3] = 0.0f;
  s->width_const_c[4] = -1.0f;
  EXPECT_EQ(run_flows(*s, io, kHeadwater), 1);
  EXPECT_EQ(io.window.text(), " ***** ZERO DEPTH IN JUNCTION   3\n ***** ZERO WIDTH IN JUNCTION   4\n");
  EXPECT_EQ(s->mean_velocity[3], 0.0f);
  EXPECT_EQ(s->mean_velocity[4], 0.0f);
  EXPECT_GT(s->mean_velocity[5], 0.0f);
  // Messages, then hydraulics, then the flow inputs and the predicted flows.
  const std::string& report = io.report.text();
  // A text that is missing gives npos, the largest value, and fails the comparison with the next
  // position. Checking the last one against npos therefore proves that all were found.
  const auto width = report.find(" ***** ZERO WIDTH IN JUNCTION   4\n");
  const auto hydraulics = report.find("DEPTH, WIDTH, AND VELOCITY DEPENDENT CALCULATIONS");
  const auto residence = report.find("*****     CUMULATIVE RESIDENCE TIME (DAYS)     *****");
  const auto inputs = report.find("FLOW INPUT VALUES");
  const auto outflows = report.find(" ********************     NONPOINT OUTFLOWS/LOSSES (CFS) (EXCLUDING EVAPORATION)");
  const auto predicted = report.find("PREDICTED FLOWS (CFS)");
  ASSERT_NE(predicted, std::string::npos) << report;
  EXPECT_LT(report.find(" ***** ZERO DEPTH IN JUNCTION   3\n"), width);
  EXPECT_LT(width, hydraulics);
  EXPECT_LT(hydraulics, residence);
  EXPECT_LT(residence, inputs);
  EXPECT_LT(inputs, outflows);
  EXPECT_LT(outflows, predicted);
}

// No water above mile 5: a negative exponent has no value there, and no residence time either.
TEST(HydFlows, ZeroFlowIsReportedInsteadOfDividing) {
  // The 100 cfs enter at junction 6, so channels 6 to 11 are dry, and 0 to the power -0.2 would be
  // infinite. Travel time at a junction uses the flow of the channel above it, so junction 6 gets
  // none although water enters there. Twelve messages are expected, but just six errors are
  // counted.
  auto s = flow_reach();
  Streams io;
  for (int i = 1; i <= 11; ++i) s->width_coef_a[i] = 100.0f, s->width_exp_b[i] = -0.2f;
  EXPECT_EQ(run_flows(*s, io, card("MID", {5.0f, 100.0f})), 6);
  const std::string& window = io.window.text();
  for (int c : {6, 7, 8, 9, 10, 11}) {
    char line[80];
    std::snprintf(line, sizeof line, " ***** ZERO FLOW WITH NEGATIVE EXPONENT IN CHANNEL %4d\n", c);
    EXPECT_NE(window.find(line), std::string::npos) << window;
    std::snprintf(line, sizeof line, " ***** ZERO FLOW AT JUNCTION %4d: TRAVEL TIME NOT COMPUTED\n", c);
    EXPECT_NE(window.find(line), std::string::npos) << window;
  }
  EXPECT_EQ(window.find("ZERO FLOW AT JUNCTION    5"), std::string::npos);
  for (int j = 1; j <= 11; ++j) {
    for (float v : {s->channel_width[j], s->channel_depth[j], s->mean_velocity[j], s->junction_volume[j],
                    s->travel_time[j]}) {
      EXPECT_TRUE(std::isfinite(v)) << "element " << j;
    }
  }
  EXPECT_EQ(s->travel_time[6], 0.0f);
  EXPECT_GT(s->travel_time[5], 0.0f);
}

TEST(HydFlows, TraceFileFollowsTheComputation) {
  // run_flows would remove its directory before the trace could be read, so this test keeps its
  // own until the end.
  ScratchDirectory scratch;
  auto s = flow_reach();
  Streams io;
  Deck deck(io, kHeadwater + card("DIV", {4.0f, 0.0f, 10.0f}) + card("STOP", {}));
  int nerror = 0;
  read_flow_group(*s, io.run, nerror);
  ASSERT_EQ(nerror, 0);
  std::ifstream trace("temp.txt");
  ASSERT_TRUE(trace.good());
  std::vector<std::vector<double>> lines;
  for (std::string line; std::getline(trace, line);) {
    std::istringstream fields(line);
    std::vector<double> values;
    for (double v; fields >> v;) values.push_back(v);
    lines.push_back(values);
  }
  ASSERT_EQ(lines.size(), 1u + 10u + 11u);
  EXPECT_EQ(lines[0], (std::vector<double>{11, -100}));
  EXPECT_EQ(lines[1], (std::vector<double>{10, -100}));
  EXPECT_EQ(lines[10], (std::vector<double>{1, -90}));
  ASSERT_EQ(lines[11].size(), 4u);  // junction, volume, flow, days
  EXPECT_EQ(lines[11][0], 11);
  EXPECT_NEAR(lines[11][1], 5280.0 * 250, 1);
  EXPECT_EQ(lines[11][2], -100);
  EXPECT_NEAR(lines[11][3], 5280.0 * 250 / (100 * 86400), 1e-4);
  EXPECT_EQ(lines[21][0], 1);
}

// The decks bypass run_flows, which would add the missing STOP. After either error the group
// returns before it accumulates flows, so the channels stay at 0 and no trace file appears.
TEST(HydFlows, BadCardsAndTheEndOfTheDeckEndTheGroupAtOnce) {
  struct Case {
    std::string deck;
    std::string message;
  };
  const Case cases[] = {
      {"! upstream\n" + kHeadwater, " ***** UNEXPECTED END OF INPUT FILE AFTER LINE NUMBER     2\n"},
      {"! upstream\nHEAD      TEN\n",
       " ***** FORMAT ERROR AT LINE NUMBER   2:" + records::fixed("HEAD      TEN", 60) + "\n"},
  };
  for (const Case& c : cases) {
    ScratchDirectory scratch;
    auto s = flow_reach();
    Streams io;
    Deck deck(io, c.deck);
    int nerror = 0;
    read_flow_group(*s, io.run, nerror);
    EXPECT_EQ(nerror, 1);
    EXPECT_EQ(io.window.text(), c.message);
    EXPECT_EQ(io.report.text(), c.message);  // no flow sections
    EXPECT_FALSE(std::ifstream("temp.txt").good());
    EXPECT_EQ(s->channel_flow[1], 0.0f);
  }
}

}  // namespace
}  // namespace halveron::model::test
