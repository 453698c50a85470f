/*
 * Runs small decks through AUTOSS and checks what the cards of the DATA group leave behind: arrays
 * in the model state, the error count, the last line number, the report text, and whether report
 * or window got a message first. data_deck wraps the cards between DATA and STOP, DeckRun owns the
 * state and both outputs, and execute reads the deck. Sensitivity factors and switches must be
 * changed after a DeckRun is built and before execute, because its constructor sets the base
 * values and the run then uses them. Cards take effect in deck order, so the place of TEMP or of a
 * saturation card changes the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core_deck.h"

namespace {

using namespace core_test;
using halveron::model::RealArray;

const std::string kStars(124, '*');
// The banner stands once, before the first card that is echoed, so an expected echo starts with it
// and then adds one heading for each table or value.
const std::string kBanner = kStars + "\nESTUARY/STREAM INPUT DATA\n" + kStars + "\n";
// The tests of refused cards expect this line to be missing from the window: a group with an error
// must not announce itself as complete.
const std::string kDataProgress = "     ..... PHYSICAL/BIOLOGICAL DATA READ COMPLETE";

// The leading newline makes the blank line above a heading. The text is not padded, so the
// right-hand stars move with its length.
std::string heading(const std::string& text) {
  return "\n" + std::string(20, '*') + "     " + text + "     " + std::string(20, '*') + "\n";
}

// A DATA group holding `cards`, on a reach of river miles 0 to 10.
std::string data_deck(std::initializer_list<std::string> cards, int sections = 2, float fall = 10.0f) {
  std::string body = "DATA\n";
  for (const std::string& c : cards) body += c + "\n";
  return deck(network_card(0, 10, fall, sections), {body + "STOP"});
}

// The pointer to member names the array a card must fill, which lets one loop check every row. The
// channels flag tells whether that array has one element per channel (2 here) or per junction (3).
struct CardCase {
  const char* code;
  RealArray ModelState::* target;
  bool channels;
  int slot;          // sensitivity slot that multiplies (7 adds); 0 for none
  bool evaporation;  // stored divided after the echo
};

// Every code of the DATA group, with distinct sensitivity factors so that a wrong slot shows.
TEST(DataGroup, StoresEveryCardInItsTargetWithItsSlot) {
  using S = ModelState;
  // Each accepted spelling has its own row. Long words appear cut to the eight columns of the code
  // field, as TEMPERAT does.
  const CardCase cases[] = {
      {"DEPTH D", &S::depth_coef_d, true, 0, false},   {"A1", &S::depth_coef_d, true, 0, false},
      {"DEPTH E", &S::depth_exp_e, true, 0, false},    {"A2", &S::depth_exp_e, true, 0, false},
      {"DEPTH F", &S::depth_const_f, true, 0, false},  {"DEPTH", &S::depth_const_f, true, 0, false},
      {"A3", &S::depth_const_f, true, 0, false},       {"WIDTH A", &S::width_coef_a, true, 0, false},
      {"B1", &S::width_coef_a, true, 0, false},        {"WIDTH B", &S::width_exp_b, true, 0, false},
      {"B2", &S::width_exp_b, true, 0, false},         {"WIDTH C", &S::width_const_c, true, 0, false},
      {"WIDTH", &S::width_const_c, true, 0, false},    {"B3", &S::width_const_c, true, 0, false},
      {"VELO", &S::tidal_velocity, true, 0, false},    {"VELOCITY", &S::tidal_velocity, true, 0, false},
      {"DISP", &S::dispersion, true, 14, false},       {"DISPERSI", &S::dispersion, true, 14, false},
      {"TEMP", &S::water_temp, false, 7, false},       {"TEMPERAT", &S::water_temp, false, 7, false},
      {"EVAP", &S::net_evaporation, false, 19, true},  {"EVAPORAT", &S::net_evaporation, false, 19, true},
      {"PHOTO", &S::photosynthesis, false, 17, false}, {"PHOTOSYN", &S::photosynthesis, false, 17, false},
      {"RESP", &S::respiration, false, 18, false},     {"RESPIRAT", &S::respiration, false, 18, false},
      {"SEDI", &S::sod, false, 6, false},              {"SEDIMENT", &S::sod, false, 6, false},
      {"SOD", &S::sod, false, 6, false},               {"CDECAY", &S::cbod_decay_rate, false, 3, false},
      {"COXY", &S::cbod_decay_rate, false, 3, false},  {"CSED", &S::cbod_settling_rate, false, 4, false},
      {"CSET", &S::cbod_settling_rate, false, 4, false}, {"CBOD SET", &S::cbod_settling_rate, false, 4, false},
      {"NDECAY", &S::nbod_decay_rate, false, 5, false}, {"NOXY", &S::nbod_decay_rate, false, 5, false},
      {"NSED", &S::nbod_settling_rate, false, 15, false}, {"NSET", &S::nbod_settling_rate, false, 15, false},
      {"NBOD SET", &S::nbod_settling_rate, false, 15, false},
      // Slot 16 belongs to the reaeration step, not to the input rates.
      {"REAER", &S::reaeration_rate, false, 0, false}, {"REAERATI", &S::reaeration_rate, false, 0, false},
      {"SATD", &S::do_saturation, false, 22, false},   {"SATDO", &S::do_saturation, false, 22, false},
      {"DOSAT", &S::do_saturation, false, 22, false},  {"INITCBOD", &S::init_cbod, false, 0, false},
      {"INITNBOD", &S::init_nbod, false, 0, false},    {"INITNO3", &S::init_no3, false, 0, false},
      {"INITDO", &S::init_do, false, 0, false},        {"INITSAL", &S::init_salinity, false, 0, false},
      {"INITSALI", &S::init_salinity, false, 0, false}, {"INITSALN", &S::init_salinity, false, 0, false},
      {"INITTDS", &S::init_tds, false, 0, false},      {"INITCHL", &S::init_chloride, false, 0, false},
      {"INITCL", &S::init_chloride, false, 0, false},  {"INITSO4", &S::init_sulfate, false, 0, false},
      {"INITCONS", &S::init_cons, false, 0, false},    {"NONPFLOW", &S::nonpoint_inflow, false, 8, false},
      {"NONPCBOD", &S::np_load_cbod, false, 10, false}, {"NONPNBOD", &S::np_load_nbod, false, 11, false},
      {"NONPNO3", &S::np_load_no3, false, 12, false},  {"NONPOXY", &S::np_load_do, false, 9, false},
      {"NONPDO", &S::np_load_do, false, 9, false},     {"NONPSAL", &S::np_load_salinity, false, 0, false},
      {"NONPSALI", &S::np_load_salinity, false, 0, false}, {"NONSALN", &S::np_load_salinity, false, 0, false},
      {"NONPTDS", &S::np_load_tds, false, 0, false},   {"NONPCHL", &S::np_load_chloride, false, 0, false},
      {"NONPSO4", &S::np_load_sulfate, false, 0, false}, {"NONPCONS", &S::np_load_cons, false, 0, false},
      {"CESC", &S::escape_coef, false, 23, false},     {"SLOPE", &S::bed_slope, false, 24, false},
      {"SLOP", &S::bed_slope, false, 24, false},
  };
  for (const CardCase& c : cases) {
    // A new run for every card, so that values left by an earlier card cannot hide one that stores
    // nothing.
    DeckRun r;
    // Slot k gets 1 + k/100, so no two slots agree: DISP through slot 14 must store 2 x 1.14 =
    // 2.28, while slot 15 would give 2.30.
    for (int k = 1; k <= 40; ++k) r.s.sens_factor[k] = 1.0f + static_cast<float>(k) / 100.0f;
    // One data line holds over the whole reach, so all elements get the same value. Its second
    // value, 4, differs from the first, so taking the wrong column would show. No earlier card has
    // changed the water temperature from 20 degrees, so rates need no correction in the expected
    // value.
    r.execute(data_deck({code_card(c.code, "1"), data_line(3, 2.0f, 4.0f)}));
    EXPECT_EQ(r.nerror, 0) << c.code;
    const float factor = c.slot == 0 ? 1.0f : r.s.sens_factor[c.slot];
    // Slot 7 is an offset in degrees: 2 + 1.07 = 3.07, where multiplying would give 2.14.
    float expected = c.slot == 7 ? 2.0f + factor : 2.0f * factor;
    if (c.evaporation) expected /= 18622400.0f;
    const RealArray& target = r.s.*c.target;
    // Elements are numbered from 1. The one after the last must keep its starting value, 20 for
    // the water temperature and 0 for the other arrays, which catches a loop that runs one step
    // too far.
    const int count = c.channels ? 2 : 3;
    for (int k = 1; k <= count; ++k) EXPECT_FLOAT_EQ(target[k], expected) << c.code << " element " << k;
    // Nothing is written past the last junction or channel.
    EXPECT_EQ(target[count + 1], c.target == &S::water_temp ? 20.0f : 0.0f) << c.code;
  }
}

TEST(DataGroup, RefusesCodesThatMatchNoCardAndReadsTheirDataLinesFirst) {
  // Near misses of real codes. The whole eight-column field must match, with its case and blanks:
  // DEPTH D and CBOD SET need their inner blank, and TEMP must start in column 1.
  for (const char* code : {"TEMPS", "CBODSET", "temp", "DEPTHD", " TEMP"}) {
    DeckRun r;
    r.execute(data_deck({"! before the code", code_card(code, "3"), data_line(0, 1), "! between", data_line(5, 2),
                         data_line(10, 3)}));
    const std::string message =
        " ***** DATA CODE " + records::fixed(code, 8) + " AT LINE NO.  5 DOES NOT EXIST";
    EXPECT_EQ(r.nerror, 1) << code;
    EXPECT_EQ(r.s.line_no, 9) << code;  // three data lines and the comment between them
    EXPECT_EQ(after_echo(r.report.text()), message + "\n") << code;
    EXPECT_TRUE(r.window.came_after_report(message)) << code;
    EXPECT_EQ(r.window.text().find(kDataProgress), std::string::npos) << code;
  }
}

TEST(DataGroup, CorrectsRatesWithTheTemperaturesStoredSoFar) {
  // A rate is corrected while its card is read, with the temperatures stored by then. SEDI
  // precedes TEMP and stays 1.0. CDECAY follows it, when the junctions hold 25, 20 and 15 degrees,
  // so 0.3 becomes about 0.3774, 0.3 and 0.2384.
  DeckRun r;
  r.execute(data_deck({code_card("SEDI", "1"), data_line(0, 1.0f), code_card("TEMP", "2"), data_line(0, 25),
                       data_line(10, 15), code_card("CDECAY", "1"), data_line(0, 0.3f)}));
  ASSERT_EQ(r.nerror, 0);
  EXPECT_TRUE(r.s.modelled[1]);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(r.s.sod[j], 1.0f) << j;  // read before TEMP: at 20 deg C
  const float expected[] = {0.3f * 1.2581529f, 0.3f, 0.3f / 1.2581529f};  // 1.047 to the power 5, 0, -5
  for (int j = 1; j <= 3; ++j) EXPECT_NEAR(r.s.cbod_decay_rate[j], expected[j - 1], 2e-6f) << j;
}

TEST(DataGroup, AddsTheTemperatureSlotBeforeLaterCardsAreCorrected) {
  // The offset must already be in water_temp when NDECAY is read: 20 + 2 = 22 degrees, so the rate
  // is 0.1 x 1.1449 x 3 = 0.34347. Adding the offset later would leave 0.3.
  DeckRun r;
  r.s.sens_factor[7] = 2.0f;
  r.s.sens_factor[5] = 3.0f;
  r.execute(data_deck({code_card("TEMP", "1"), data_line(0, 20), code_card("NDECAY", "1"), data_line(0, 0.1f)}));
  ASSERT_EQ(r.nerror, 0);
  EXPECT_EQ(r.s.water_temp[1], 22.0f);
  EXPECT_NEAR(r.s.nbod_decay_rate[1], 0.1f * 1.1449f * 3.0f, 1e-6f);  // 1.07 squared
}

TEST(DataGroup, InterpolatesOntoJunctionsOrChannelsByTheirRiverMiles) {
  // The TEMP lines stand in falling mile order, so the table has to be sorted before the lookup.
  // The width at mile 2.5 is 100 + 100 x 2.5 / 10 = 125.
  DeckRun r;
  r.execute(data_deck({code_card("TEMP", "2"), data_line(10, 20), data_line(0, 10), code_card("WIDTH", "2"),
                       data_line(0, 100), data_line(10, 200)}));
  ASSERT_EQ(r.nerror, 0);
  EXPECT_EQ(r.s.water_temp[1], 10.0f);
  EXPECT_EQ(r.s.water_temp[2], 15.0f);
  EXPECT_EQ(r.s.water_temp[3], 20.0f);
  EXPECT_EQ(r.s.width_const_c[1], 125.0f);  // channel midpoints at miles 2.5 and 7.5
  EXPECT_EQ(r.s.width_const_c[2], 175.0f);
}

TEST(DataGroup, EchoesEvaporationInInchesAndStoresItDivided) {
  DeckRun r;
  r.run.switches.listflag = true;
  // The echo must show the value before the division; afterwards it would print 1.879E-07 in place
  // of 3.500E+00.
  r.execute(data_deck({code_card("EVAP", "1"), data_line(0, 3.5f)}));
  ASSERT_EQ(r.nerror, 0);
  EXPECT_EQ(after_echo(r.report.text()),
            kBanner + heading("NET EVAPORATION - RAINFALL (IN/MO)") + "\n     ALL VALUES =  3.500E+00\n");
  EXPECT_FLOAT_EQ(r.s.net_evaporation[2], 3.5f / 18622400.0f);
}

TEST(DataGroup, WritesNothingToTheReportWithoutTheInputEcho) {
  DeckRun r;
  // The switch keeps the false set by DeckRun. The cards cover a table, an equation choice, a
  // single value and the double table of NONPFLOW; after_echo cuts off the header, title and
  // network lines, which are written regardless.
  r.execute(data_deck({code_card("TEMP", "1"), data_line(0, 25), code_card("C-REAER", "3"),
                       code_card("MINI-KL", "1"), code_card("NONPFLOW", "1"), data_line(0, 1, 2)}));
  ASSERT_EQ(r.nerror, 0);
  EXPECT_EQ(after_echo(r.report.text()), "");
}

TEST(DataGroup, ClearsTidalVelocitiesAboveTheFallLine) {
  struct Case {
    float fall;
    std::vector<float> velocities;
  };
  // A channel is judged by its downstream junction, not its midpoint. With the fall line at 4,
  // channel 3 runs from mile 4 to 6 and keeps its velocity although its midpoint is 5; channel 4
  // starts at mile 6 and is cleared. Channel 1 keeps its velocity even with the fall line at 0.
  const Case cases[] = {
      {0.0f, {0.5f, 0, 0, 0, 0}},
      {4.0f, {0.5f, 0.5f, 0.5f, 0, 0}},  // junction miles 0, 2, 4 are not above it
      {10.0f, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
      {25.0f, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    DeckRun r;
    r.execute(data_deck({code_card("VELO", "1"), data_line(5, 0.5f)}, 5, c.fall));
    ASSERT_EQ(r.nerror, 0);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(r.s.tidal_velocity[i], c.velocities[i - 1]) << c.fall << " channel " << i;
  }
}

TEST(DataGroup, TakesNonpointOutflowsFromTheSecondValuesOfTheSameLines) {
  DeckRun r;
  r.run.switches.listflag = true;
  // This gives the decimal form that the row searched for below relies on; tests that leave the
  // switch alone see table values such as 3.500E+00.
  r.run.switches.deciflag = true;
  r.s.sens_factor[8] = 2.0f;
  // The first value of a line is the inflow, the second the outflow, and slot 8 multiplies both.
  // Junction 1 at mile 0 takes the second line: 2 x 2 = 4 in and 6 x 2 = 12 out. Sorting must
  // therefore move both values with their mile.
  r.execute(data_deck({code_card("NONPFLOW", "2"), data_line(10, 1, 5), data_line(0, 2, 6)}, 1));
  ASSERT_EQ(r.nerror, 0);
  EXPECT_EQ(r.s.nonpoint_inflow[1], 4.0f);
  EXPECT_EQ(r.s.nonpoint_inflow[2], 2.0f);
  EXPECT_EQ(r.s.nonpoint_outflow[1], 12.0f);
  EXPECT_EQ(r.s.nonpoint_outflow[2], 10.0f);
  const std::string report = after_echo(r.report.text());
  const std::size_t inflows = report.find("NONPOINT SOURCE INFLOWS (CFS/MILE)");
  const std::size_t outflows = report.find("NONPOINT SOURCE OUTFLOWS (CFS/MILE)");
  ASSERT_NE(outflows, std::string::npos);
  // A missing heading gives npos, the largest size_t, so this also fails when the inflow table is
  // absent.
  EXPECT_LT(inflows, outflows);
  EXPECT_NE(report.find("      1      0.00        12.000", outflows), std::string::npos) << report;
}

TEST(DataGroup, SelectsTheReaerationEquationAndReadsOnPastAnInvalidOne) {
  struct Case {
    const char* number;
    int option;
    const char* name;  // nullptr: invalid, the name stays
    const char* printed;
  };
  // The number is cut towards zero, so 4.9 selects 4. An invalid number is still stored as the
  // option. 1E20 does not fit an int and ends at the largest one, which is too wide for the four
  // columns of the message and prints as stars.
  const Case cases[] = {
      {"2", 2, "CHURCHILL AND BUCKINGHAM", nullptr},  {"3", 3, "OCONNOR-DOBBINS", nullptr},
      {"4.9", 4, "OWENS EDWARDS AND GIBBS <5FPS", nullptr}, {"6", 6, "LANGBEIN AND DURHAM", nullptr},
      {"8", 8, "TSIVOGOLOU", nullptr},                {"11", 11, "TEXAS", nullptr},
      {"15.7", 15, "VELDANICA", nullptr},             {"17", 17, "ISAACS AND GAUDY", nullptr},
      {"5", 5, nullptr, "   5"},                      {"0", 0, nullptr, "   0"},
      {"-2", -2, nullptr, "  -2"},                    {"18", 18, nullptr, "  18"},
      {"1E20", 2147483647, nullptr, "****"},
  };
  for (const Case& c : cases) {
    DeckRun r;
    r.run.switches.listflag = true;
    // A name set beforehand shows that an invalid choice leaves it alone instead of clearing it.
    r.s.reaeration_name = records::fixed("EARLIER NAME", 40);
    r.execute(data_deck({code_card("C-REAER", c.number), code_card("TEMP", "1"), data_line(0, 25)}));
    EXPECT_EQ(r.s.reaeration_option, c.option) << c.number;
    EXPECT_EQ(r.s.water_temp[1], 25.0f) << c.number;  // the card after it is still read
    const std::string name = c.name ? c.name : "EARLIER NAME";
    EXPECT_EQ(r.s.reaeration_name, records::fixed(name, 40)) << c.number;
    const std::string echo =
        heading("REAERATION RATE EQUATION") + "\n     ALL VALUES CALCULATED USING " + name + " EQUATION\n";
    const std::string report = after_echo(r.report.text());
    // The echo follows in both cases, after an invalid choice with the old name and behind the
    // message. Only the start of the report is compared, since the echo of TEMP comes next; the
    // extra 1 in the length is the newline after the message.
    if (c.name) {
      EXPECT_EQ(r.nerror, 0) << c.number;
      EXPECT_EQ(report.substr(0, kBanner.size() + echo.size()), kBanner + echo) << c.number;
    } else {
      const std::string message = std::string(" ***** INVALID REAERATION EQUATION SELECTED: ") + c.printed;
      EXPECT_EQ(r.nerror, 1) << c.number;
      EXPECT_EQ(report.substr(0, kBanner.size() + message.size() + 1 + echo.size()), kBanner + message + "\n" + echo)
          << c.number;
      EXPECT_TRUE(r.window.came_after_report(message)) << c.number;
      EXPECT_EQ(r.window.text().find(kDataProgress), std::string::npos) << c.number;
    }
  }
}

TEST(DataGroup, SetsTheMinimumKlAndInputReaerationRates) {
  DeckRun r;
  r.run.switches.listflag = true;
  r.execute(data_deck({code_card("MINI-KL", "1.75"), code_card("REAER", "1"), data_line(0, 0.4f)}));
  ASSERT_EQ(r.nerror, 0);
  EXPECT_EQ(r.s.minimum_kl, 1.75f);
  // Rates given by hand go with option 0, which C-REAER rejects as a choice.
  EXPECT_EQ(r.s.reaeration_option, 0);
  EXPECT_EQ(r.s.reaeration_rate[3], 0.4f);
  EXPECT_EQ(after_echo(r.report.text()), kBanner + heading("MINIMUM KL") + "\n     ALL VALUES =   1.750\n" +
                                             heading("MANUALLY INPUT REAERATION RATES (1/DAY) AT 20C") +
                                             "\n     ALL VALUES =  4.000E-01\n");
}

TEST(DataGroup, LetsTheLastSaturationCardWin) {
  DeckRun input_last;
  // The later card decides. C-SATDO announces two data lines, which must be read and passed over;
  // left in the deck, they would be taken for unknown codes and counted as an error.
  input_last.execute(data_deck({code_card("C-SATDO", "2"), data_line(0, 1), data_line(5, 1), code_card("SATDO", "1"),
                                data_line(0, 8)}));
  EXPECT_EQ(input_last.nerror, 0);
  EXPECT_FALSE(input_last.s.compute_dosat);
  EXPECT_EQ(input_last.s.do_saturation[1], 8.0f);

  for (const char* code : {"C-SATDO", "C-SAT", "C-DOSAT"}) {
    DeckRun computed_last;
    // A count of 0 is accepted here, while TEMP with 0 is refused for having no data lines.
    computed_last.execute(data_deck({code_card("DOSAT", "1"), data_line(0, 8), code_card(code, "0")}));
    EXPECT_EQ(computed_last.nerror, 0) << code;
    EXPECT_TRUE(computed_last.s.compute_dosat) << code;
  }
}

TEST(DataGroup, RefusesTablesWithoutLinesOrWithMoreThanTheCapacity) {
  const std::string none = " ***** DATA CODE TEMP     AT LINE NO.  4 HAS NO DATA LINES";
  const std::string many = " ***** DATA CODE TEMP     AT LINE NO.  4 HAS MORE THAN 1000 DATA LINES";
  struct Case {
    const char* count;
    std::string message;
  };
  for (const Case& c : {Case{"0", none}, Case{"0.9", none}, Case{"-1E9", none}, Case{"1001", many}, Case{"1E9", many}}) {
    DeckRun r;
    r.execute(data_deck({code_card("TEMP", c.count), data_line(0, 25), data_line(0, 25)}));
    EXPECT_EQ(r.nerror, 1) << c.count;
    EXPECT_EQ(after_echo(r.report.text()), c.message + "\n") << c.count;
    EXPECT_TRUE(r.window.came_after_report(c.message)) << c.count;
    EXPECT_EQ(r.s.line_no, 4) << c.count;  // no data line was read
    EXPECT_FALSE(r.s.modelled[1]) << c.count;
  }
}

TEST(DataGroup, AcceptsAThousandDataLines) {
  std::string body = "DATA\n" + code_card("TEMP", "1000") + "\n";
  // Miles run from 0.00 to 9.99 with the value 10 + mile, so junction 2 at mile 5 gets 15 and
  // junction 3 at mile 10 lies just past the table.
  for (int k = 0; k < 1000; ++k) body += data_line(static_cast<float>(k) / 100.0f, 10.0f + static_cast<float>(k) / 100.0f) + "\n";
  DeckRun r;
  r.execute(deck(network_card(0, 10, 10, 2), {body + "STOP"}));
  EXPECT_EQ(r.nerror, 0);
  EXPECT_NEAR(r.s.water_temp[2], 15.0f, 1e-4f);
  EXPECT_NEAR(r.s.water_temp[3], 19.99f, 1e-4f);  // beyond the last line its value holds
}

TEST(DataGroup, ReportsACardThatCannotBeConverted) {
  const std::string bad_line = "    1          2.x      25.0";
  const std::string bad_code = "TEMP         1.x";
  struct Case {
    std::vector<std::string> cards;
    std::string card;
    int line;
  };
  const Case cases[] = {
      {{code_card("TEMP", "2"), data_line(0, 25), bad_line}, bad_line, 6},
      {{"! comment", bad_code}, bad_code, 5},
      {{code_card("TEMP", "1"), "  x1      0.0      25.0"}, "  x1      0.0      25.0", 5},
  };
  for (const Case& c : cases) {
    std::string body = "DATA\n";
    for (const std::string& card : c.cards) body += card + "\n";
    DeckRun r;
    r.execute(deck(network_card(0, 10, 10, 2), {body + "STOP"}));
    char number[8];
    std::snprintf(number, sizeof number, "%3d", c.line);
    // The card follows the colon without a blank and is brought to 60 columns, so its own leading
    // blanks stay in the message.
    const std::string message = " ***** FORMAT ERROR AT LINE NUMBER " + std::string(number) + ":" + records::fixed(c.card, 60);
    EXPECT_EQ(r.nerror, 1) << c.card;
    EXPECT_EQ(after_echo(r.report.text()), message + "\n") << c.card;
    // The reverse of the refused codes and counts, whose messages reach the report first.
    EXPECT_FALSE(r.window.came_after_report(message)) << c.card;
  }
}

}  // namespace
