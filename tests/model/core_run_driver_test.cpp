/*
 * Feeds short card decks to the steady-state run driver and checks the error count, model state,
 * report and window text that come back. The driver tests use a DeckRun, which holds the state and
 * streams, so values planted before a run show what the run overwrites. The line-ending test reads
 * files from disk instead, and the last two tests call the mile setup and the junction lookup
 * directly. Arrays are read from index 1, and n sections give n + 1 junctions.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>

#include "core_deck.h"
#include "model/deck.h"
#include "hyd_reach.h"
#include "model/solver.h"

namespace {

using namespace core_test;
using halveron::model::junction_at_mile;
using halveron::model::set_up_run;

const std::string kStars(124, '*');
const std::string kBasicProgress = "     ..... BASIC NETWORK DATA READ COMPLETE";
const std::string kDataProgress = "     ..... PHYSICAL/BIOLOGICAL DATA READ COMPLETE";

// HALT directly follows the network card, so the report holds the header and the card echo and
// nothing more. Version, organisation and title are padded to 80 columns, while the trailing
// blanks of the data file name are cut.
TEST(RunDriver, WritesTheHeaderTitleAndNetworkEchoAndStopsBehindHalt) {
  DeckRun r;
  r.run.version = "HALVERON 1.15";
  r.run.orgname = "TEST ORG";
  r.run.datafile = "/decks/river.dat   ";
  const std::string& report = r.execute("TEST DECK\n" + network_card(0, 10, 5, 4) + "\nHALT\noverlay.dat\n");
  EXPECT_EQ(r.nerror, 0);
  EXPECT_EQ(report,
            records::fixed("HALVERON 1.15", 80) + "\n" + records::fixed("TEST ORG", 80) + "\n\n" +
                "Input file is /decks/river.dat\n"
                "Output produced at 09:05 on 03/07/2026\n\n" +
                records::fixed("TEST DECK", 80) + "\n\n" + kStars + "\nBASIC NETWORK DATA\n" + kStars + "\n\n" +
                "RIVER MILE AT DOWNSTREAM END =          0.00\n"
                "RIVER MILE AT UPSTREAM END =           10.00\n"
                "RIVER MILE OF FALL LINE =               5.00\n"
                "NUMBER OF SECTIONS =                       4\n\n");
  EXPECT_EQ(r.window.text(), kBasicProgress + "\n");
  EXPECT_EQ(r.run.runstamp, "09:05 03/07/2026");
  EXPECT_EQ(r.s.title, records::fixed("TEST DECK", 80));
  // The run consumes HALT but leaves what follows it unread, so the caller can still take
  // overlay.dat from the same deck.
  std::string next;
  ASSERT_TRUE(r.lines->next(next));
  EXPECT_EQ(next, "overlay.dat");
}

TEST(RunDriver, CountsCommentLinesInTheLineNumberOfAFormatError) {
  DeckRun r;
  const std::string bad_card = "      0.00     10.xx      5.00         4";
  r.execute("! one\n! two\n! three\nTITLE AFTER COMMENTS\n" + bad_card + "\nHALT\n");
  EXPECT_EQ(r.nerror, 1);
  EXPECT_EQ(r.s.title, records::fixed("TITLE AFTER COMMENTS", 80));
  const std::string message = " ***** FORMAT ERROR AT LINE NUMBER   5:" + records::fixed(bad_card, 60);
  EXPECT_EQ(r.window.text(), message + "\n");
  EXPECT_FALSE(r.window.came_after_report(message));
  EXPECT_EQ(r.report.text().find("BASIC NETWORK DATA"), std::string::npos);  // no echo of a failed card
  EXPECT_NE(r.report.text().find(message + "\n"), std::string::npos);
}

// 999 sections need 1000 junctions and so just reach the maximum dimension. With one-mile sections
// from mile 0, junction 1000 lies at mile 999.
TEST(RunDriver, RunsWith999SectionsAndRefusesMoreBeforeSetup) {
  DeckRun fits;
  fits.execute(deck(network_card(0, 999, 999, 999), {}));
  EXPECT_EQ(fits.nerror, 0);
  EXPECT_EQ(fits.s.n_junctions, 1000);
  EXPECT_EQ(fits.s.junction_mile[1000], 999.0f);
  EXPECT_EQ(fits.s.water_temp[1000], 20.0f);

  // INT_MAX catches a limit check that first adds 1 to the section count: that sum overflows a
  // signed int, and the card could pass as small.
  for (int sections : {1000, INT_MAX}) {
    DeckRun r;
    r.s.n_junctions = -7;  // set_up_run would overwrite it
    r.execute(deck(network_card(0, 999, 999, sections), {}));
    const std::string message = " ***** NUMBER OF SECTIONS EXCEEDS MAXIMUM DIMENSION OF 1000";
    EXPECT_EQ(r.nerror, 1) << sections;
    EXPECT_EQ(after_echo(r.report.text()), message + "\n") << sections;
    EXPECT_EQ(r.window.text(), kBasicProgress + "\n" + message + "\n") << sections;
    EXPECT_TRUE(r.window.came_after_report(message));
    EXPECT_EQ(r.s.n_junctions, -7) << sections;
  }
}

// Both conditions are tested on a card, so one that breaks both counts 2 errors, sections first.
// The DATA group is not reached: its progress line is missing from the window, and n_junctions
// keeps the planted -7.
TEST(RunDriver, RefusesANetworkWithoutSectionsOrWithoutLength) {
  const std::string no_sections = " ***** INVALID NETWORK: NUMBER OF SECTIONS BELOW 1";
  const std::string no_length = " ***** INVALID NETWORK: UPSTREAM RIVER MILE NOT ABOVE DOWNSTREAM RIVER MILE";
  struct Case {
    std::string network;
    std::string messages;
    int errors;
  };
  const Case cases[] = {
      {network_card(0, 10, 5, 0), no_sections + "\n", 1},
      {network_card(0, 10, 5, -3), no_sections + "\n", 1},
      {network_card(10, 10, 5, 4), no_length + "\n", 1},
      {network_card(10, 0, 5, 4), no_length + "\n", 1},
      {network_card(10, 0, 5, 0), no_sections + "\n" + no_length + "\n", 2},
  };
  for (const Case& c : cases) {
    DeckRun r;
    r.s.n_junctions = -7;
    r.execute(deck(c.network, {"DATA", "STOP"}));
    EXPECT_EQ(r.nerror, c.errors) << c.network;
    EXPECT_EQ(after_echo(r.report.text()), c.messages) << c.network;
    EXPECT_EQ(r.window.text(), kBasicProgress + "\n" + c.messages) << c.network;
    EXPECT_TRUE(r.window.came_after_report(c.errors == 1 ? c.messages.substr(0, c.messages.size() - 1) : no_sections));
    EXPECT_EQ(r.s.n_junctions, -7) << c.network;
  }
}

// The message names the last line read, comments included, and 0 for an empty deck. In the fourth
// case title, network, DATA, code card and data line make 5; in the last case the closing comment
// is the fifth line.
TEST(RunDriver, ReportsTheEndOfTheDeckWhereALineIsExpected) {
  const std::string network = network_card(0, 10, 5, 2);
  struct Case {
    const char* name;
    std::string deck;
    int line;
  };
  const Case cases[] = {
      {"empty deck", "", 0},
      {"title only", "TITLE\n", 1},
      {"no group after the network card", "TITLE\n" + network + "\n", 2},
      {"DATA group without STOP", "TITLE\n" + network + "\nDATA\n" + code_card("TEMP", "1") + "\n" + data_line(0, 25) + "\n", 5},
      {"no HALT, comments count", "TITLE\n" + network + "\nDATA\nSTOP\n! last\n", 5},
  };
  for (const Case& c : cases) {
    DeckRun r;
    r.execute(c.deck);
    char message[80];
    std::snprintf(message, sizeof message, " ***** UNEXPECTED END OF INPUT FILE AFTER LINE NUMBER %5d", c.line);
    EXPECT_EQ(r.nerror, 1) << c.name;
    EXPECT_NE(r.window.text().find(std::string(message) + "\n"), std::string::npos) << c.name;
    EXPECT_FALSE(r.window.came_after_report(message)) << c.name;
    const std::string& report = r.report.text();
    // Without this check, a report shorter than the message would make the unsigned subtraction
    // below wrap around, and substr would throw.
    ASSERT_GE(report.size(), std::string(message).size() + 1) << c.name;
    EXPECT_EQ(report.substr(report.size() - std::string(message).size() - 1), std::string(message) + "\n") << c.name;
  }
}

// A group code is compared as four characters, padded with blanks, so SALINITY counts as SALI.
// Case and position matter: sali, the short SAL and a DO starting in column 2 are refused. CHL and
// CL both select flag 12.
TEST(RunDriver, TakesOnlyColumnsOneToFourOfAGroupCode) {
  struct Case {
    std::string line;
    int modelled_index;      // 0: the code is not valid
    std::string group_code;
  };
  const Case cases[] = {
      {"SALINITY", 2, "SALI"}, {"TDS", 3, "TDS "}, {"CONS", 4, "CONS"}, {"DO", 5, "DO  "},
      {"CBOD", 6, "CBOD"},     {"NBOD", 8, "NBOD"}, {"NH3", 9, "NH3 "},  {"NO3", 10, "NO3 "},
      {"CHL", 12, "CHL "},     {"CL", 12, "CL  "},  {"SO4", 13, "SO4 "}, {"sali", 0, ""},
      {"SAL", 0, ""},          {" DO", 0, ""},
  };
  for (const Case& c : cases) {
    DeckRun r;
    r.execute(deck(network_card(0, 10, 5, 2), {"! comment", c.line, "STOP"}));
    const std::string invalid = " ***** PARAMETER " + records::fixed(c.line, 4) + " AT LINE NO.  4 IS NOT VALID";
    // Index 0 matches no k, so a refused code must leave all 13 flags clear, and a valid one must
    // set its own flag alone.
    for (int k = 1; k <= 13; ++k) EXPECT_EQ(r.s.modelled[k], k == c.modelled_index) << c.line << " flag " << k;
    if (c.modelled_index == 0) {
      EXPECT_EQ(r.nerror, 1) << c.line;
      EXPECT_EQ(after_echo(r.report.text()), invalid + "\n") << c.line;
      EXPECT_TRUE(r.window.came_after_report(invalid)) << c.line;
    } else {
      EXPECT_EQ(r.s.group_code, c.group_code) << c.line;
      EXPECT_EQ(r.report.text().find("IS NOT VALID"), std::string::npos) << c.line;
    }
  }
}

// NBOD and NH3 replace the planted ratio of 0.5 with 1.0 and 4.33. CONS leaves it alone, which
// also shows that the start of a run does not reset it; in turn, CONS is the one case here that
// stores a cons_code.
TEST(RunDriver, SetsTheGroupExtrasOfTheNitrogenousAndConservativeGroups) {
  struct Case {
    const char* code;
    float ratio;
    const char* cons_code;
  };
  for (const Case& c : {Case{"NBOD", 1.0f, "    "}, Case{"NH3", 4.33f, "    "}, Case{"CONS", 0.5f, "CONS"}}) {
    DeckRun r;
    r.s.nbod_o2_ratio = 0.5f;  // left from an earlier run
    r.execute(deck(network_card(0, 10, 5, 2), {c.code, "STOP"}));
    EXPECT_EQ(r.s.nbod_o2_ratio, c.ratio) << c.code;
    EXPECT_EQ(r.s.cons_code, c.cons_code) << c.code;
  }
}

// Covers three ways into the DO group: saturation computed from temperature and salinity,
// saturation kept from a SATDO card, and a run without listflag, which computes it but prints no
// heading.
TEST(RunDriver, ComputesOrKeepsTheOxygenSaturationAtTheStartOfTheDoGroup) {
  const std::string heading = "\n" + std::string(20, '*') + "     COMPUTED OXYGEN SATURATION CONCENTRATIONS (MG/L)     " +
                              std::string(20, '*') + "\n";
  const std::string network = network_card(0, 10, 5, 2);
  DeckRun computed;
  computed.run.switches.listflag = true;
  computed.execute(deck(network, {"DATA", code_card("TEMP", "2"), data_line(0, 10), data_line(10, 30), "STOP", "DO", "STOP"}));
  EXPECT_NE(computed.report.text().find(heading), std::string::npos);
  // Temperatures of 10 at mile 0 and 30 at mile 10 become 10, 20 and 30 at the three junctions. No
  // salinity group ran, so the formula takes 0 for salinity.
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(computed.s.do_saturation[j], halveron::model::oxygen_saturation(computed.s.water_temp[j], 0.0f)) << j;
  }
  EXPECT_EQ(computed.s.water_temp[2], 20.0f);

  DeckRun input;
  input.run.switches.listflag = true;
  input.execute(deck(network, {"DATA", code_card("SATDO", "1"), data_line(0, 8), "STOP", "DO", "STOP"}));
  EXPECT_NE(input.report.text().find(heading + "\n   OXYGEN SATURATION CONCENTRATIONS WERE INPUT, NOT CALCULATED\n"),
            std::string::npos);
  EXPECT_EQ(input.s.do_saturation[3], 8.0f);

  DeckRun quiet;
  quiet.execute(deck(network, {"DO", "STOP"}));
  EXPECT_EQ(quiet.report.text().find("COMPUTED OXYGEN SATURATION"), std::string::npos);
  EXPECT_NEAR(quiet.s.do_saturation[2], 9.09f, 0.005f);  // 20 deg C, no salinity group before
}

// Both groups store their result in pred_nbod, so after NBOD and then NH3 the array and the ratio
// must be those of NH3 alone, though both flags stay set. The two single runs must differ, or the
// final comparison would prove nothing.
TEST(RunDriver, LetsALaterNitrogenousGroupOverwriteAnEarlierOne) {
  halveron::model::test::ScratchDirectory scratch;  // the flow group writes its trace here
  const auto reach = [](std::initializer_list<std::string> groups) {
    std::string text = "DATA\n" + code_card("DEPTH", "1") + "\n" + data_line(5, 5) + "\n" + code_card("WIDTH", "1") +
                       "\n" + data_line(5, 50) + "\n" + code_card("NDECAY", "1") + "\n" + data_line(5, 0.2f) +
                       "\nSTOP\nFLOW\nHEAD            10.0     100.0\nSTOP";
    for (const std::string& g : groups) text += "\n" + g;
    return deck(network_card(0, 10, 0, 10), {text});
  };
  const std::string nbod = "NBOD\nHEAD            10.0     100.0       5.0\nSTOP";
  const std::string nh3 = "NH3\nHEAD            10.0     100.0       2.0\nSTOP";
  DeckRun both, nbod_only, nh3_only;
  both.execute(reach({nbod, nh3}));
  nbod_only.execute(reach({nbod}));
  nh3_only.execute(reach({nh3}));
  ASSERT_EQ(both.nerror, 0);
  ASSERT_EQ(nh3_only.nerror, 0);
  EXPECT_TRUE(both.s.modelled[8]);
  EXPECT_TRUE(both.s.modelled[9]);
  EXPECT_EQ(both.s.nbod_o2_ratio, 4.33f);
  EXPECT_NE(nbod_only.s.pred_nbod[5], nh3_only.s.pred_nbod[5]);
  for (int j = 1; j <= 11; ++j) EXPECT_EQ(both.s.pred_nbod[j], nh3_only.s.pred_nbod[j]) << j;
}

TEST(RunDriver, WritesProgressLinesOnlyInTheBaseRunButErrorsAlways) {
  const std::string body = deck(network_card(0, 10, 5, 2), {"DATA", "STOP", "BAD"});
  DeckRun base;
  base.execute(body);
  const std::string invalid = " ***** PARAMETER BAD  AT LINE NO.  5 IS NOT VALID";
  EXPECT_EQ(base.window.text(), kBasicProgress + "\n" + kDataProgress + "\n" + invalid + "\n");
  DeckRun sensitivity;
  sensitivity.s.sens_run = 3;
  sensitivity.execute(body);
  EXPECT_EQ(sensitivity.window.text(), invalid + "\n");
}

// The twins differ just in the carriage return before each line feed. One left on a line would
// show up in short lines such as BAD, where it would land in column 4 of the group code.
TEST(RunDriver, ReadsACrLfDeckExactlyLikeItsLfTwin) {
  std::string lf = "! comment\nCR LF TWIN\n" + network_card(0, 10, 4, 4) + "\n";
  for (const std::string& line : {std::string("DATA"), code_card("TEMP", "2"), data_line(0, 25), std::string("! inside"),
                                  data_line(10, 15), code_card("VELO", "1"), data_line(5, 0.7f),
                                  code_card("C-REAER", "8"), std::string("STOP"), std::string("BAD")}) {
    lf += line + "\n";
  }
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  std::string reports[2], windows[2];
  float temps[2];
  const std::string texts[2] = {lf, crlf};
  for (int k = 0; k < 2; ++k) {
    const std::string path = ::testing::TempDir() + "core_twin_" + std::to_string(k) + ".dat";
    // Binary mode keeps the line ends as built on systems that translate them. The temporary
    // stream closes at the end of this statement, so the text is on disk before the file is opened
    // for reading.
    std::ofstream(path, std::ios::binary) << texts[k];
    records::TextFile file;
    ASSERT_TRUE(file.open(path));
    DeckRun r;
    r.run.switches.listflag = true;
    r.run.deck = &file;
    halveron::model::run_steady_state(r.s, r.run, r.nerror);
    EXPECT_EQ(r.nerror, 1);  // the BAD group code
    reports[k] = r.report.text();
    windows[k] = r.window.text();
    temps[k] = r.s.water_temp[3];
    std::remove(path.c_str());
  }
  EXPECT_NE(reports[0].find("JUNCTION WATER TEMPERATURES (DEG-C)"), std::string::npos);
  EXPECT_NE(reports[0].find("USING TSIVOGOLOU EQUATION"), std::string::npos);
  EXPECT_EQ(reports[1], reports[0]);
  EXPECT_EQ(windows[1], windows[0]);
  EXPECT_EQ(temps[0], 20.0f);
  EXPECT_EQ(temps[1], temps[0]);
}

// The second run reuses the state of the first, whose cards and the assignments below changed
// options, switches and arrays. Scalars must return to their start values, such as 15 for the
// reaeration option after 3, and line_no must count from the new deck.
TEST(RunDriver, StartsEveryRunFromTheSameScalarsAndClearedArrays) {
  DeckRun r;
  r.execute(deck(network_card(0, 10, 5, 2),
                 {"DATA", code_card("C-REAER", "3"), code_card("MINI-KL", "1.5"), code_card("SATDO", "1"),
                  data_line(0, 8), code_card("TEMP", "1"), data_line(0, 25), "STOP"}));
  ASSERT_EQ(r.nerror, 0);
  ASSERT_FALSE(r.s.compute_dosat);
  r.s.pred_do[2] = 5.0f;
  r.s.fixed_junction[1] = 3;
  r.s.cons_code = "CONS";
  r.report.open_in_memory();
  r.execute(deck(network_card(0, 20, 5, 4), {}));
  EXPECT_EQ(r.nerror, 0);
  EXPECT_EQ(r.s.line_no, 3);
  EXPECT_EQ(r.s.reaeration_option, 15);
  EXPECT_EQ(r.s.minimum_kl, 2.3f);
  EXPECT_TRUE(r.s.compute_dosat);
  EXPECT_EQ(r.s.cons_code, "    ");
  EXPECT_EQ(r.s.theta_sod, 1.065f);
  EXPECT_EQ(r.s.feet_per_mile, 5280.0f);
  EXPECT_EQ(r.s.exponential_format, 1);
  EXPECT_EQ(r.s.water_temp[1], 20.0f);
  EXPECT_EQ(r.s.do_saturation[1], 0.0f);
  EXPECT_EQ(r.s.pred_do[2], 0.0f);
  EXPECT_EQ(r.s.fixed_junction[1], 0);
}

// Ten miles in four sections give 2.5 miles, or 13200 ft, each. Channel i lies halfway between
// junctions i and i + 1, so channel 1 is at 2 + 1.25 = 3.25. The values have exact float forms, so
// plain equality works.
TEST(Setup, BuildsTheRiverMilesFromTheDownstreamEnd) {
  auto state = std::make_unique<ModelState>();
  ModelState& s = *state;
  s.rm_downstream = 2.0f;
  s.rm_upstream = 12.0f;
  s.n_sections_in = 4;
  s.feet_per_mile = 5280.0f;
  set_up_run(s);
  EXPECT_EQ(s.n_channels, 4);
  EXPECT_EQ(s.n_junctions, 5);
  EXPECT_EQ(s.section_length, 2.5f);
  EXPECT_EQ(s.section_length_ft, 13200.0f);
  const float junctions[] = {2.0f, 4.5f, 7.0f, 9.5f, 12.0f};
  const float channels[] = {3.25f, 5.75f, 8.25f, 10.75f};
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(s.junction_mile[j], junctions[j - 1]) << j;
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(s.channel_mile[i], channels[i - 1]) << i;
}

// Mile 2.5 is halfway between junctions 3 and 4 and goes to the upper one, while 2.49 goes to 3.
// Miles outside the reach take the end junction. For 1e30 the limit must apply before any
// conversion to int, which is undefined for a float out of range.
TEST(JunctionLookup, RoundsToTheNearestJunctionAndHoldsTheEnds) {
  struct Case {
    float mile;
    int junction;
  };
  const Case cases[] = {{2.5f, 4}, {2.49f, 3}, {-3.0f, 1}, {0.0f, 1}, {10.0f, 11}, {10.01f, 11}, {1e30f, 11}, {-1e30f, 1}};
  for (const Case& c : cases) EXPECT_EQ(junction_at_mile(11, 1.0f, c.mile, 10.0f, 0.0f), c.junction) << c.mile;
}

}  // namespace
