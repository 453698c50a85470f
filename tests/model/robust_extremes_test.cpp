// Valid-looking cards with numbers at the edge of 32-bit reals: every run either ends with
// an error and a message in the system's style, or leaves only finite numbers behind.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "model/deck.h"
#include "robust_deck.h"

namespace {

using namespace robust_test;

// A row changes a fresh sound river through change, so rows don't affect one another. The slot and
// factor are passed on to run_lines, where slot 0 leaves sens_run alone and keeps the neutral
// factors.
struct Case {
  const char* name;
  std::function<void(River&)> change;
  const char* message;  // a line the main window must show
  bool errors;          // whether the run must end with errors
  int sens_slot = 0;
  float factor = 1.0f;
};

// The message is matched as a substring of the window text, so other lines may surround it. The
// errors flag must agree in both directions: an unexpected error fails a row just as a missing one
// does.
void check(const Case& c) {
  River r;
  c.change(r);
  Outcome out = run_text(r.text(), c.sens_slot, c.factor);
  SCOPED_TRACE(c.name);
  EXPECT_NE(out.window.find(c.message), std::string::npos) << out.window;
  EXPECT_EQ(out.nerror > 0, c.errors) << out.window;
  // Finiteness is demanded just of runs that end without errors, since a run stopped by an
  // overflow may well leave the infinity in the state.
  EXPECT_TRUE(out.nerror > 0 || out.finite) << "a run without errors left a value that is not finite";
}

TEST(RobustExtremes, HugeAndTinyValuesInEveryFieldKind) {
  // The largest 32-bit real is about 3.4E38. Miles -3E38 and 3E38 both fit, but their distance of
  // 6E38 does not; 1E39 fails already when the card is read. A depth exponent of 50 takes a flow
  // of 100 cfs to 1E100. Rows that append a second DEPTH table rely on the later value taking
  // effect.
  const Case cases[] = {
      {"river miles 1E38 apart in both directions", [](River& r) { r.net = network("-3E38", "3E38", "0.", "10"); },
       " ***** NUMERIC OVERFLOW IN JUNCTION MILE AT JUNCTION    2", true},
      {"a reach of 1E38 miles overflows the section length in feet",
       [](River& r) {
         // Ten sections of 1E37 miles are still finite, but times 5280 they give 5.28E40 feet. The
         // HEAD cards move to mile 1E38 with the upper end of the network.
         r.net = network("0.", "1E38", "0.", "10");
         r.flow = card("HEAD", {"1E38", "100."});
         r.cbod = card("HEAD", {"1E38", "100.", "5."});
         r.dissolved = card("HEAD", {"1E38", "100.", "8."});
       },
       " ***** NUMERIC OVERFLOW IN SURFACE AREA AT JUNCTION    1", true},
      {"a depth constant of 1E38", [](River& r) { r.data = lines({r.data, table("DEPTH F", "1E38")}); },
       " ***** NUMERIC OVERFLOW IN CHANNEL AREA AT JUNCTION    1", true},
      {"a depth constant of -1E38", [](River& r) { r.data = lines({r.data, table("DEPTH F", "-1E38")}); },
       " ***** ZERO DEPTH IN JUNCTION   1", true},
      {"a temperature of 1E38 corrects the rates after it", [](River& r) {
         // TEMP is the last table of the default data, so it is cut off at its line end and the
         // new one goes first. The huge temperature is then already in place when CDECAY is read.
         r.data = lines({table("TEMP", "1E38"), r.data.substr(0, r.data.rfind("\nTEMP"))});
       },
       " ***** NUMERIC OVERFLOW IN CBOD DECAY RATE AT JUNCTION    1", true},
      {"a head flow of 1E38 cfs", [](River& r) {
         // The flow is repeated on the CBOD and DO cards so that the quality input still matches
         // the hydraulic input; a mismatch has its own error. The load 1E38 * 5 is past the range.
         // Ten sections make 11 junctions counted up from mile 0, so the head at mile 10 is
         // junction 11.
         r.flow = card("HEAD", {"10.", "1E38"});
         r.cbod = card("HEAD", {"10.", "1E38", "5."});
         r.dissolved = card("HEAD", {"10.", "1E38", "8."});
       },
       " ***** NUMERIC OVERFLOW IN INFLOW CONCENTRATION AT JUNCTION   11", true},
      {"a load concentration of 1E38 mg/L", [](River& r) { r.cbod = card("HEAD", {"10.", "100.", "1E38"}); },
       " ***** NUMERIC OVERFLOW IN INFLOW CONCENTRATION AT JUNCTION   11", true},
      {"a depth exponent that overflows the power law", [](River& r) { r.data = lines({r.data, table("DEPTH E", "50.")}); },
       " ***** NUMERIC OVERFLOW IN CHANNEL DEPTH AT JUNCTION    1", true},
      {"a number too large for a 32-bit real is a format error", [](River& r) { r.flow = card("HEAD", {"10.", "1E39"}); },
       " ***** FORMAT ERROR AT LINE NUMBER ", true},
      {"a perturbation of 1E38 times the CBOD decay rate", [](River&) {}, " ***** NUMERIC OVERFLOW IN", true, 3, 1e38f},
  };
  for (const Case& c : cases) check(c);
}

TEST(RobustExtremes, DegenerateReachesAndFlows) {
  // A line starting with asterisks need not be an error: the zero travel time and the negative
  // width are reported, yet the run must finish with finite numbers. In the PLUS and MINU row the
  // flows 5 and -5 cancel, while the loads 50 and -100 leave -50 over no flow.
  const Case cases[] = {
      {"999 sections over a reach of 1E-38 miles",
       [](River& r) {
         // A section is about 1E-41 miles, below the smallest normal real but not 0, so the run
         // must complete. If such values were flushed to 0, the section length would no longer be
         // above zero.
         r.net = network("0.", "1E-38", "0.", "999");
         r.flow = card("HEAD", {"1E-38", "100."});
         r.cbod = card("HEAD", {"1E-38", "100.", "5."});
         r.dissolved = card("HEAD", {"1E-38", "100.", "8."});
       },
       "..... FLOW-BASED CALCULATIONS COMPLETE", false},
      {"999 sections over a reach too short to divide",
       [](River& r) {
         // Here 1E-43 / 999 is about 1E-46, less than half the smallest 32-bit real (1.4E-45), so
         // the section length rounds to 0.
         r.net = network("0.", "1E-43", "0.", "999");
         r.flow = card("HEAD", {"0.", "100."});
       },
       " ***** INVALID NETWORK: SECTION LENGTH NOT ABOVE ZERO", true},
      {"a diversion that takes the whole river", [](River& r) { r.flow = lines({r.flow, card("DIV", {"5.", "0.", "100."})}); },
       " ***** ZERO FLOW AT JUNCTION    5: TRAVEL TIME NOT COMPUTED", false},
      {"a dry channel under a negative depth exponent",
       [](River& r) {
         // The diversion takes all 100 cfs of the head flow. Zero to the power -0.4 is a division
         // by zero, which makes this an error, while the default exponent 0.4 gives a harmless 0.
         r.flow = lines({r.flow, card("DIV", {"5.", "0.", "100."})});
         r.data = lines({r.data, table("DEPTH E", "-0.4")});
       },
       " ***** ZERO FLOW WITH NEGATIVE EXPONENT IN CHANNEL    4", true},
      {"quality flows that cancel to zero under a load",
       [](River& r) { r.cbod = lines({r.cbod, card("PLUS", {"5.", "5.", "10."}), card("MINU", {"5.", "-5.", "20."})}); },
       " ***** THE INFLOW READ FOR CBOD AT RIVER MILE    5.00 (JUNCTION   6) IN THE QUALITY INPUT DOES NOT MATCH THE HYDRAULIC INPUT",
       true},
      {"a negative width", [](River& r) { r.data = lines({r.data, table("WIDTH C", "-50.")}); },
       " ***** ZERO WIDTH IN JUNCTION   1", false},
  };
  for (const Case& c : cases) check(c);
}

TEST(RobustExtremes, JunctionLookupStaysInsideTheReach) {
  // A section length that rounds to 0 once made the lookup convert a NaN section count.
  const float nan = std::nanf("");
  // Converting NaN or infinity to an integer is undefined in C++, so the lookup has to settle
  // these quotients first. NaN and too large counts are expected at the last junction, 1000: 1e-38
  // / 1e-41 is about 1000 sections. A negative length gives a count far below zero, which is held
  // at junction 1.
  struct Lookup {
    float section_length, mile;
    int junction;
  } cases[] = {
      {0.0f, 0.0f, 1000},  // 0 / 0
      {0.0f, 1e-44f, 1000},  // tiny / 0
      {1e-41f, 1e-38f, 1000},
      {1.0f, nan, 1000},
      {nan, 5.0f, 1000},
      {-1e-45f, 1e-39f, 1},
  };
  for (const Lookup& c : cases) {
    EXPECT_EQ(model::junction_at_mile(1000, c.section_length, c.mile, 1e-38f, 0.0f), c.junction)
        << c.section_length << " " << c.mile;
  }
}

}  // namespace
