// The deck check: a table of small faulty decks with the finding each must give (line,
// column, severity and message), each also run through the model to see that an error is
// what stops the run and a warning is what does not; the measured-data and sensitivity
// files; the two output forms; the command line.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/check/deck_check.h"
#include "engine/run/model_run.h"

namespace halveron::engine {
namespace {

// A 10-mile river in 10 sections, fall line at mile 5; lines numbered in the comments.
const std::vector<std::string> kBase = {
    "SMALL RIVER",                                           // 1
    "       0.0      10.0       5.0        10",              // 2
    "DATA",                                                  // 3
    "DEPTH F          1.0",                                  // 4
    "    1           0.00     5.000",                        // 5
    "WIDTH C          1.0",                                  // 6
    "    1           0.00   100.000",                        // 7
    "TEMP             2.0",                                  // 8
    "    1           0.00    25.000",                        // 9
    "    2          10.00    24.000",                        // 10
    "C-REAER          3.0",                                  // 11
    "MINI-KL          2.3",                                  // 12
    "CDECAY           1.0",                                  // 13
    "    1           0.00     0.200",                        // 14
    "STOP",                                                  // 15
    "FLOW",                                                  // 16
    "HEAD           10.00    100.00      0.00",              // 17
    "STP1            4.00     10.00      0.00",              // 18
    "STOP",                                                  // 19
    "CBOD",                                                  // 20
    "LOAD           10.00    100.00     2.000",              // 21
    "LOAD            4.00     10.00    30.000",              // 22
    "STOP",                                                  // 23
    "DO",                                                    // 24
    "LOAD           10.00    100.00     8.000",              // 25
    "LOAD            4.00     10.00     2.000",              // 26
    "FIXE            0.00      0.00     0.000     7.000",    // 27
    "STOP",                                                  // 28
    "HALT",                                                  // 29
};

// The base deck with line `line` replaced by `text` (several lines when it holds '\n',
// none when it is empty).
std::string deck_with(int line, const std::string& text) {
  std::string out;
  for (int k = 1; k <= static_cast<int>(kBase.size()); ++k) {
    if (k != line) {
      out += kBase[static_cast<std::size_t>(k - 1)] + "\n";
    } else if (!text.empty()) {
      out += text + "\n";
    }
  }
  return out;
}

// The two empty members stand for the measured-data and sensitivity files, so findings can come
// from the deck alone. The name 'deck.dat' is just a label, as the text is passed in directly.
std::vector<Finding> check_text(const std::string& deck) { return check_deck({{"deck.dat", deck}, {}, {}}); }

// In the measured-data table an empty message means that no finding is expected, and the other
// members are then ignored.
struct Expected {
  int line;
  int column;
  Severity severity;
  std::string message;
};

struct DeckCase {
  const char* name;
  int line;          // the line of the base deck to replace
  std::string text;  // its replacement
  Expected first;    // the finding expected first
  int findings;      // how many in all
  bool runs;         // the run ends normally (only a number read other than written is an error that runs)
};

// Lists findings as one string, so that comparing it with "" shows on failure what was found
// instead of a bare count. File and severity are left out.
std::string describe(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings)
    out += std::to_string(f.line) + ":" + std::to_string(f.column) + ": " + f.message + "\n";
  return out;
}

TEST(DeckCheck, BaseDeckIsCleanAndRuns) {
  // With a byte-order mark before a first comment line too, which the deck reader drops.
  for (const std::string& deck : {deck_with(0, ""), "\xEF\xBB\xBF! written by an editor that marks UTF-8\n" + deck_with(0, "")}) {
    EXPECT_EQ(describe(check_text(deck)), "");
    EXPECT_TRUE(run(Deck::from_text(deck, "deck.dat"), {}).ok);
  }
}

// Each case swaps one line of the base deck and compares the first finding in full, then only the
// number of findings. The same deck is run through the model, which keeps the checker's claims
// about what stops a run tied to what the model does. A changed message or a new finding on these
// decks therefore has to be matched here.
TEST(DeckCheck, EachFaultAtItsLineAndColumn) {
  // Short names that keep the table's rows readable.
  const Severity E = Severity::error, W = Severity::warning;
  // Sections are one mile long, so junction 5 is at mile 4 and channel 1 has its middle at mile
  // 0.5. A fault in a field is given at the field's first column, as 11 for a count, while a stray
  // number is given at its own start. '12.5' from column 18 on leaves '12.' in columns 11-20 and
  // '5   24.000' in the next field. The case where the power law helps has a depth of 1 * Q^0.5 -
  // 5, which is 5 at 100 cfs, so that deck runs although its constant is negative.
  const std::vector<DeckCase> cases = {
      {"misspelled C-REAER suggests the code", 11, "C-REAR           3.0",
       {11, 1, E, "the data code 'C-REAR' is not known: the run stops (DATA CODE ... DOES NOT EXIST); did you mean C-REAER?"}, 1, false},
      {"MINIKL suggests MINI-KL", 12, "MINIKL           2.3",
       {12, 1, E, "the data code 'MINIKL' is not known: the run stops (DATA CODE ... DOES NOT EXIST); did you mean MINI-KL?"}, 1, false},
      {"lower-case code", 13, "cdecay           1.0",
       {13, 1, E, "the data code 'cdecay' is not known: the run stops (DATA CODE ... DOES NOT EXIST); did you mean CDECAY?"}, 1, false},
      {"count too small", 8, "TEMP             1.0",
       {8, 11, E, "TEMP announces 1 data lines but 2 follow: the run reads line 10 as a data code card and stops; write 2 in columns 11-20"}, 1, false},
      {"count too large", 8, "TEMP             3.0",
       {8, 11, E, "TEMP announces 3 data lines but 2 follow: the run reads line 11 (C-REAER) as a data line and stops there with FORMAT ERROR"}, 1, false},
      {"count not whole", 8, "TEMP             2.5",
       {8, 11, W, "the count 2.5 is not a whole number: the run reads 2 data lines and takes the next line as a code card"}, 1, true},
      {"count zero", 13, "CDECAY           0.0\n    1           0.00     0.200",
       {13, 11, E, "CDECAY announces no data lines (count 0): the run stops (HAS NO DATA LINES); write the number of data lines in columns 11-20"}, 1, false},
      {"text in a numeric field", 9, "    1           0.00    25.0O0",
       {9, 21, E, "'25.0O0' in columns 21-30 (value) is not a number: the run stops with FORMAT ERROR AT LINE NUMBER 9"}, 1, false},
      {"a tab named as a tab", 9, "    1           0.00\t25.000",
       {9, 21, E, "a tab in columns 21-30 (value): cards are read by column and a tab counts as one; replace it by blanks"}, 1, false},
      {"number straddling two fields", 10, "    2            12.5   24.000",
       {10, 18, E, "the number '12.5' straddles columns 11-20 (river mile) and columns 21-30 (value): the run reads '12.' and '5   24.000'"}, 2, true},
      {"equation that does not exist", 11, "C-REAER          5.0",
       {11, 11, E, "reaeration equation 5 does not exist: the run stops (INVALID REAERATION EQUATION SELECTED); the equations are 2, 3, 4, 6, 8, 11, 15 and 17"}, 1, false},
      {"DATA group never ends", 15, "",
       {15, 1, E, "the group code FLOW inside the DATA group (line 3): a STOP card is missing before it; the run stops (DATA CODE FLOW ... DOES NOT EXIST)"}, 1, false},
      {"FLOW group without its STOP", 19, "",
       {19, 1, W, "the group code 'CBOD' is read as a flow card: the FLOW group (line 16) has not ended; a STOP card is missing"}, 3, false},
      {"DO group never ends", 28, "",
       {24, 1, E, "the DO group that starts here has no STOP card: the run reaches the end of the deck inside it (UNEXPECTED END OF INPUT FILE)"}, 1, false},
      {"missing HALT", 29, "",
       {28, 1, E, "the deck ends without HALT: the run stops at its end with UNEXPECTED END OF INPUT FILE; add a line HALT after the last group"}, 1, false},
      {"unknown group code", 20, "CBD",
       {20, 1, E, "the group code 'CBD' is not known: the run stops (PARAMETER ... IS NOT VALID); did you mean CBOD?"}, 1, false},
      {"quality flows that do not match, naming both lines", 22, "LOAD            4.00     12.00    30.000",
       {22, 21, E, "the CBOD cards at junction 5 (mile 4) carry 12 cfs (line 22) but the flow cards there carry 10 cfs (line 18): the run stops with THE INFLOW READ FOR CBOD ... DOES NOT MATCH THE HYDRAULIC INPUT"}, 1, false},
      {"sections above 999", 2, "       0.0      10.0       5.0      1000",
       {2, 31, E, "more than 999 sections (1000): the run stops (NUMBER OF SECTIONS EXCEEDS MAXIMUM DIMENSION); is the count in the wrong columns? it belongs right-aligned in columns 31-40"}, 1, false},
      {"upstream mile not above downstream", 2, "      10.0       0.0       5.0        10",
       {2, 1, E, "the upstream river mile (0, columns 11-20) is not above the downstream one (10, columns 1-10): the run stops (INVALID NETWORK)"}, 1, false},

      {"section count shifted one column", 2, "       0.0      10.0       5.0         10",
       {2, 41, W, "the number '10' runs past column 40: the run reads only '1' as number of sections"}, 1, true},
      {"fall line outside the reach", 2, "       0.0      10.0      12.0        10",
       {2, 21, W, "the fall line (mile 12) is outside the reach (0 to 10): the run keeps the tidal velocity (VELO) of every channel, up to the upstream end"}, 1, true},
      {"FIXE with letters swapped", 27, "FXIE            0.00      0.00     0.000     7.000",
       {27, 1, W, "'FXIE' is one slip from FIXE: labels are compared exactly, so the run takes this card as a load card and fixes no junction here"}, 1, true},
      {"fixe in lower case", 27, "fixe            0.00      0.00     0.000     7.000",
       {27, 1, W, "'fixe' is FIXE in lower case: labels are compared exactly, so the run takes this card as a load card and fixes no junction here"}, 1, true},
      {"SENS with a letter dropped", 27, "SES             0.00      0.00     0.000     7.000",
       {27, 1, W, "'SES' is one slip from SENS: labels are compared exactly, so the run takes this card as a load card instead of ignoring it"}, 1, true},
      {"FIXE beyond the upstream end", 27, "FIXE           35.00      0.00     0.000     7.000",
       {27, 11, W, "river mile 35 is outside the reach (0 to 10): the run fixes junction 11 (mile 10)"}, 1, true},
      {"fixed concentration in the concentration field", 27, "FIXE            0.00      0.00     7.000",
       {27, 31, W, "a FIXE card's fixed concentration belongs in columns 41-50: the run fixes junction 1 at 0 and takes 7 as the concentration of an inflow of 0 cfs"}, 1, true},
      {"concentration in columns 41-50 of a load card", 22, "LOAD            4.00     10.00    30.000    30.000",
       {22, 41, W, "columns 41-50 are read only on a FIXE card: the run ignores '30.000' on this load card"}, 1, true},
      {"load card matching no flow card", 22, "PLNT            4.20     10.00    30.000",
       {22, 11, W, "this load card matches no flow card by label or river mile: the run adds its load to junction 5 (mile 4), with the flow card of line 18"}, 1, true},
      {"flow card beyond the reach", 17, "HEAD           12.00    100.00      0.00",
       {17, 11, W, "river mile 12 is outside the reach (0 to 10): the run adds this flow to junction 11 (mile 10)"}, 3, true},
      // The geometry: depth = D * Q^E + F and width = A * Q^B + C at every channel's mile.
      {"negative depth", 5, "    1           0.00    -5.000",
       {5, 21, E, "DEPTH F value -5 leaves channel 1 (mile 0.5) with a depth of 0 or less whatever the flow (DEPTH D and DEPTH F are both 0 or below there): the run stops (ZERO DEPTH IN JUNCTION 1); give a depth above 0"}, 1, false},
      {"zero depth", 5, "    1           0.00     0.000",
       {5, 21, E, "DEPTH F value 0 leaves channel 1 (mile 0.5) with a depth of 0 or less whatever the flow (DEPTH D and DEPTH F are both 0 or below there): the run stops (ZERO DEPTH IN JUNCTION 1); give a depth above 0"}, 1, false},
      {"zero depth upstream of a row, held beyond it", 4, "DEPTH F          2.0\n    2           5.00     0.000",
       {5, 21, E, "DEPTH F value 0 leaves channel 6 (mile 5.5) with a depth of 0 or less whatever the flow (DEPTH D and DEPTH F are both 0 or below there): the run stops (ZERO DEPTH IN JUNCTION 6); give a depth above 0"}, 1, false},
      {"no depth table", 4, "DEPTH E          1.0",
       {3, 1, E, "no DEPTH F or DEPTH D table comes before the FLOW group, so channel 1 (mile 0.5) has a depth of 0: the run stops (ZERO DEPTH IN JUNCTION 1); give a depth above 0"}, 1, false},
      {"a negative constant the power law makes up for", 5,
       "    1           0.00    -5.000\nDEPTH D          1.0\n    1           0.00     1.000\nDEPTH E          1.0\n    1           0.00     0.500",
       {5, 21, W, "DEPTH F value -5 is outside the physical range of depths (ft) (at least 0): the run uses it as given and stops (ZERO DEPTH IN JUNCTION) where the depth comes out 0 or less"}, 1, true},
      {"zero width", 7, "    1           0.00     0.000",
       {7, 21, W, "WIDTH C value 0 leaves channel 1 (mile 0.5) with a width of 0 or less whatever the flow (WIDTH A and WIDTH C are both 0 or below there): the run reports ZERO WIDTH IN JUNCTION 1 and leaves its velocities at 0; give a width above 0"}, 1, true},
      // Negative flows, each at the column of its field.
      {"negative inflow", 18, "STP1            4.00    -10.00      0.00",
       {18, 21, W, "a negative inflow (-10 cfs): the run takes it out of the river; give diversions as outflows in columns 31-40"}, 2, false},
      {"negative outflow", 18, "STP1            4.00     10.00     -5.00",
       {18, 31, W, "a negative outflow (-5 cfs): the run adds it to the river; give diversions as outflows in columns 31-40"}, 1, true},
      {"negative flow of a load", 22, "LOAD            4.00    -10.00    30.000",
       {22, 21, W, "a negative flow: the run uses it as given"}, 2, false},
      {"negative dispersion", 13, "DISP             1.0\n    1           0.00   -10.000\nCDECAY           1.0",
       {14, 21, W, "DISP value -10 is outside the physical range of dispersion coefficients (at least 0): the run uses it as given"}, 1, true},
      {"temperature above 45", 9, "    1           0.00    55.000",
       {9, 21, W, "TEMP value 55 is outside the physical range of water temperatures (deg C) (-2 to 45): the run uses it as given"}, 1, true},
      {"second value where only NONPFLOW reads one", 14, "    1           0.00     0.200     0.300",
       {14, 31, W, "a second value in columns 31-40: only NONPFLOW reads it, the run ignores '0.300' on a CDECAY line"}, 1, true},
      {"a number past the last field", 18, "STP1            4.00     10.00      0.00     5.0",
       {18, 46, W, "the number '5.0' past column 40 is not read: this card has no field there"}, 1, true},
  };
  for (const DeckCase& c : cases) {
    // Puts the case's name into each failure message below; without it a failing line in the loop
    // would not tell which row it came from.
    SCOPED_TRACE(c.name);
    const std::string deck = deck_with(c.line, c.text);
    const auto findings = check_text(deck);
    // `front()` on an empty list is undefined, so the test ends here if nothing was found.
    ASSERT_FALSE(findings.empty());
    const Finding& f = findings.front();
    EXPECT_EQ(f.line, c.first.line);
    EXPECT_EQ(f.column, c.first.column);
    EXPECT_EQ(f.severity, c.first.severity);
    EXPECT_EQ(f.message, c.first.message);
    // Counts the follow-on findings too. A missing STOP after FLOW gives 3, because the lines read
    // as flow cards have consequences further down.
    EXPECT_EQ(static_cast<int>(findings.size()), c.findings) << describe(findings);
    // An error is what stops the run (or makes it read another number than the one written);
    // a deck with warnings only runs to its end.
    EXPECT_EQ(run(Deck::from_text(deck, "deck.dat"), {}).ok, c.runs) << describe(findings);
    // Limited to decks that run: a first warning can be followed by an error, as when a mistake in
    // the FLOW group makes later quality cards disagree with it, and such a deck stops.
    if (c.runs && c.first.severity == Severity::warning) {
      EXPECT_EQ(count(findings, Severity::error), 0);
    }
  }
}

// STOP mistyped at the end of the FLOW group: the run reads the next group's cards as flow
// cards; the check names the mistyped line and then the disagreement the run stops on.
TEST(DeckCheck, MistypedStopIsNamedBeforeWhatItCauses) {
  const auto findings = check_text(deck_with(19, "STPO"));
  // At least two, not exactly two: the test fixes the order of cause and consequence and leaves
  // further findings open.
  ASSERT_GE(findings.size(), 2u);
  EXPECT_EQ(findings[0].line, 19);
  EXPECT_EQ(findings[0].severity, Severity::warning);
  EXPECT_EQ(findings[0].message,
            "'STPO' is one slip from STOP: the run does not end the FLOW group (line 16) here but reads every line up "
            "to the STOP at line 23 as a card of it");
  EXPECT_EQ(findings[1].severity, Severity::error);
  EXPECT_EQ(findings[1].line, 25);  // the DO cards now disagree with the doubled flows
  // Searches for the part that names the two summed lines, since that is what leads a user back to
  // the doubled flow; the rest of the wording may change without breaking this test.
  EXPECT_NE(findings[1].message.find("(lines 17, 21)"), std::string::npos) << findings[1].message;
}

// A group that uses what a later group computes: DO before CBOD runs on without the demand.
TEST(DeckCheck, GroupOrder) {
  std::string deck = deck_with(0, "");
  const std::string cbod = "CBOD\nLOAD           10.00    100.00     2.000\nLOAD            4.00     10.00    30.000\nSTOP\n";
  deck.erase(deck.find(cbod), cbod.size());
  deck.insert(deck.find("HALT"), cbod);
  const auto findings = check_text(deck);
  ASSERT_EQ(findings.size(), 1u) << describe(findings);
  EXPECT_EQ(findings[0].line, 20);
  EXPECT_EQ(findings[0].severity, Severity::warning);
  EXPECT_EQ(findings[0].message, "the DO group comes before the CBOD group (line 25): the run leaves out the oxygen demand "
                                 "of CBOD; give the CBOD group first");
  // The order costs the result its oxygen demand but does not stop the model, which is why the
  // finding is a warning.
  EXPECT_TRUE(run(Deck::from_text(deck, "deck.dat"), {}).ok);
}

// Several faults in one deck are all reported, in line order.
TEST(DeckCheck, ReadsOnPastEveryProblem) {
  std::string deck = deck_with(11, "C-REAR           3.0");
  // Same length as the word it replaces, so lines and columns stay where they are.
  deck.replace(deck.find("FIXE"), 4, "FXIE");
  deck.erase(deck.find("HALT\n"), 5);
  const auto findings = check_text(deck);
  ASSERT_EQ(findings.size(), 3u) << describe(findings);
  EXPECT_EQ(findings[0].line, 11);
  EXPECT_EQ(findings[1].line, 27);
  // Only the opening of the message, 28 characters, is compared here; its full text is covered by
  // the case without HALT in the table of faults.
  EXPECT_EQ(findings[2].message.substr(0, 28), "the deck ends without HALT: ");
}

const std::string kMeasuredDeck = deck_with(29, "HALT\nriver.ovl");

TEST(DeckCheck, MeasuredDataFile) {
  // `file` is the complete text of the measured-data file. Lines and columns in `first` count
  // within that file, not within the deck.
  struct Case {
    const char* name;
    std::string file;
    Expected first;
  };
  const Severity E = Severity::error, W = Severity::warning;
  // Values stand in columns 6-15, 16-25 and 26-35, hence the columns 6, 16 and 26. For the
  // saturation case the deck's temperature falls from 25 at mile 0 to 24 at mile 10, which gives
  // 24.6 at the station's mile 4; 1.5 times 8.32 is 12.48, so 13 is too high. Where the station
  // has its own temperature, with a mean of 5, cold water holds more oxygen and 13 passes, even
  // though that card comes after the DO card.
  const std::vector<Case> cases = {
      {"clean", "STA     C01                 4.00\n05         7.30      7.60      7.90\nEND\n", {0, 0, E, ""}},
      {"no END", "STA     C01                 4.00\n05         7.30      7.60      7.90\n",
       {2, 1, E, "the file has no END card: the graph reader reports PREMATURE END OF FILE after card 2; add a line END"}},
      {"lower-case card type", "sta     C01                 4.00\nEND\n",
       {1, 1, E, "'sta' is STA in lower case: card types are upper case, so the graph reader takes it as a data card and stops here (FORMAT ERROR IN CARD)"}},
      {"data before a station", "05         7.30      7.60      7.90\nEND\n",
       {1, 1, E, "a data card before the first STA card: the graph reader stops here; start each station's data with its STA card"}},
      {"text in a value", "STA     C01                 4.00\n05         7.3O      7.60      7.90\nEND\n",
       {2, 6, E, "'7.3O' in columns 6-15 (minimum) is not a number: the graph reader stops at this card (FORMAT ERROR IN CARD) and draws what it read before"}},
      {"quantity not modelled", "STA     C01                 4.00\n02        10.00     12.00     14.00\nEND\n",
       {2, 1, W, "a data card for a quantity the deck does not model: record 2 (predicted salinity) needs the SALI group, which the deck does not have, so the graph never shows these values"}},
      {"record that does not exist", "STA     C01                 4.00\n45         1.00      2.00      3.00\nEND\n",
       {2, 1, E, "record 45 does not exist (records are 1 to 40): the graph reader stops here"}},
      {"minimum above its mean", "STA     C01                 4.00\n05         7.90      7.60      8.00\nEND\n",
       {2, 6, W, "the minimum 7.9 is above the mean 7.6: minimum, mean and maximum stand in columns 6-15, 16-25 and 26-35 in that order; the graph draws them as given"}},
      {"mean above its maximum, the minimum blank", "STA     C01                 4.00\n05                   7.60      7.00\nEND\n",
       {2, 16, W, "the mean 7.6 is above the maximum 7: minimum, mean and maximum stand in columns 6-15, 16-25 and 26-35 in that order; the graph draws them as given"}},
      {"negative DO", "STA     C01                 4.00\n05        -1.00      7.60      7.90\nEND\n",
       {2, 6, W, "a negative concentration: the minimum of record 5 (predicted dissolved oxygen) is -1; the graph draws it as given"}},
      {"negative temperature is no concentration", "STA     C01                 4.00\n01        -0.50      0.20      1.00\nEND\n", {0, 0, E, ""}},
      {"DO far above saturation at the deck's temperature", "STA     C01                 4.00\n05         7.30      7.60     13.00\nEND\n",
       {2, 26, W, "DO maximum 13 mg/L is above 1.5 times saturation (8.32 mg/L at 24.6 deg C): a value no river holds, perhaps a misplaced decimal point or another quantity's number"}},
      {"the station's own temperature comes first", "STA     C01                 4.00\n05         7.30      7.60     13.00\n01         4.00      5.00      6.00\nEND\n",
       {0, 0, E, ""}},
      {"station outside the reach", "STA     C01                14.00\nEND\n",
       {1, 23, W, "the station at river mile 14 lies outside the reach (0 to 10): it falls outside the graph's distance axis"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The deck goes in together with the file, because some findings need both: the reach limits a
    // station's mile, the groups decide which records are modelled, and TEMP gives the saturation.
    const auto findings = check_deck({{"deck.dat", kMeasuredDeck}, CheckedText{"river.ovl", c.file}, {}});
    // The cases without a fault end here, as there is no first finding to compare.
    if (c.first.message.empty()) {
      EXPECT_EQ(describe(findings), "");
      continue;
    }
    ASSERT_FALSE(findings.empty());
    // The deck itself has no faults, so the first finding must name the measured-data file; a
    // finding under the deck's name would send the user to the wrong text.
    EXPECT_EQ(findings[0].file, "river.ovl");
    EXPECT_EQ(findings[0].line, c.first.line);
    EXPECT_EQ(findings[0].column, c.first.column);
    EXPECT_EQ(findings[0].severity, c.first.severity);
    EXPECT_EQ(findings[0].message, c.first.message);
  }
}

// The file the model reads after its HALT card, not after the first line that starts with HALT.
TEST(DeckCheck, MeasuredDataFileIsTheLineAfterTheModelsHalt) {
  // The base deck with its title replaced and a file name put after HALT. The title's first four
  // letters are HALT, so a search for the first such line would take the network card for the file
  // name.
  const std::string halton = "HALTON CREEK\n" + deck_with(1, "") + "halton.ovl\n";
  // `name_given` is the name as the deck has it, and `path` is where the file is to be found,
  // worked out from the place of the deck.
  struct Case {
    const char* name;
    std::string deck;
    std::string deck_path;
    std::string name_given, path;
  };
  // A relative name is taken from the deck's directory, so halton.ovl beside /data/halton.dat
  // becomes /data/halton.ovl, while an absolute name stays as it is. 'survey.ovl' has 10
  // characters and 20 blanks follow, so the remark starts in column 31 and is not part of the
  // name. A deck without a path still has a name, but no directory to look in, so its path is
  // empty.
  const std::vector<Case> cases = {
      {"a title that starts with HALT", halton, "/data/halton.dat", "halton.ovl", "/data/halton.ovl"},
      {"columns 31 on are not the name", deck_with(0, "") + "survey.ovl" + std::string(20, ' ') + "2026 survey\n",
       "/data/d.dat", "survey.ovl", "/data/survey.ovl"},
      {"an absolute name", deck_with(0, "") + "/surveys/2026.ovl\n", "/data/d.dat", "/surveys/2026.ovl",
       "/surveys/2026.ovl"},
      {"nothing after HALT", deck_with(0, ""), "/data/d.dat", "", ""},
      {"a blank line after HALT", deck_with(0, "") + "   \n", "/data/d.dat", "", ""},
      {"a deck held as text only", deck_with(0, "") + "survey.ovl\n", "", "survey.ovl", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The two results are checked apart, since the last case has a name and no path.
    EXPECT_EQ(measured_data_name(c.deck), c.name_given);
    EXPECT_EQ(measured_data_path(c.deck_path, c.deck), c.path);
  }
  // Shows that the model agrees with the lookup: it reads past a title that starts with HALT and
  // runs to the real HALT card.
  EXPECT_TRUE(run(Deck::from_text(halton, "halton.dat"), {}).ok) << "the title is no group code";
}

TEST(DeckCheck, SensitivityFile) {
  struct Case {
    const char* name;
    std::string row;
    int column;
    std::string message;  // empty: no finding
  };
  // Values fill columns 10-73 in fields of 8, so the second starts at 10 + 8 = 18, where '-2.O' is
  // reported. CDECAY is a real data code but not a sensitivity code; the hint names COXY, the
  // parameter that acts on it. SEDI is a valid code and still gets a warning, because the base
  // deck has no cards for it to act on.
  const std::vector<Case> cases = {
      {"a code that acts", "COXY         20.0   -20.0", 0, ""},
      {"unknown code", "COXX         20.0   -20.0", 1, "'COXX' is not a sensitivity code: the run skips this row; did you mean COXY?"},
      {"a data code for its parameter", "CDECAY       20.0", 1, "'CDECAY' is not a sensitivity code: the run skips this row; did you mean COXY?"},
      {"lower case", "coxy         20.0   -20.0", 1, "'coxy' is in lower case: codes are compared exactly, so the run skips this row; did you mean COXY?"},
      {"acts on nothing in this deck", "SEDI         50.0   -50.0", 1,
       "SEDI acts on sediment oxygen demand (SEDI cards), but the deck has no SEDI cards: this row's runs repeat the base run"},
      {"placeholder", "XXXXXXXX     10.0", 1, "XXXXXXXX holds no parameter: the run makes this row's runs and they repeat the base run"},
      {"no values", "TEMP", 10, "no value in columns 10-73: this row gives no sensitivity run"},
      {"text in a value", "TEMP          2.0    -2.O", 18,
       "'-2.O' in columns 18-25 (value 2) is not a number: the run reads this row's values only up to this field and takes the rest as 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The measured-data member is left empty, so no finding about that file can mix with the one
    // expected from the row.
    const auto findings = check_deck({{"deck.dat", deck_with(0, "")}, {}, CheckedText{"deck.sen", c.row + "\n"}});
    if (c.message.empty()) {
      EXPECT_EQ(describe(findings), "");
      continue;
    }
    // Exactly one finding: a row that is skipped for its code must not also be reported for its
    // values.
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    EXPECT_EQ(findings[0].file, "deck.sen");
    EXPECT_EQ(findings[0].column, c.column);
    // An unreadable value is read as another number than the one written: an error.
    const bool unreadable = c.message.find("is not a number") != std::string::npos;
    // The same wording that marks an unreadable value decides the severity expected here, so
    // rewording that message means changing this test as well.
    EXPECT_EQ(findings[0].severity, unreadable ? Severity::error : Severity::warning);
    EXPECT_EQ(findings[0].message, c.message);
  }
}

TEST(DeckCheck, TextAndJsonForms) {
  // One genuine finding and one made by hand, which brings together what the output forms must
  // cope with: quotes, a tab and a byte above 127.
  std::vector<Finding> findings = check_text(deck_with(11, "C-REAR           3.0"));
  findings.push_back({"deck.dat", 1, 3, 2, Severity::warning, "a \"quoted\" \xE9 word", "ab\tcd\xE9"});
  // The text form repeats the card and underlines it: '^' at the column, then '~' up to the
  // length, six characters for C-REAR. The tab is printed as one blank, because a real tab would
  // push the card away from its marker. The Latin-1 byte goes out unchanged. The second argument
  // names the deck in the closing count.
  EXPECT_EQ(format_text(findings, "deck.dat"),
            "deck.dat:11:1: error: the data code 'C-REAR' is not known: the run stops (DATA CODE ... DOES NOT EXIST); "
            "did you mean C-REAER?\n"
            "C-REAR           3.0\n"
            "^~~~~~\n"
            "deck.dat:1:3: warning: a \"quoted\" \xE9 word\n"
            "ab cd\xE9\n"
            "  ^~\n"
            "deck.dat: 1 error, 1 warning\n");
  const std::string json = format_json(findings);
  // Compares only the start of the object, up to the severity, which fixes the order of its
  // members for anything that reads the output.
  EXPECT_NE(json.find("{\"file\": \"deck.dat\", \"line\": 11, \"column\": 1, \"length\": 6, \"severity\": \"error\""),
            std::string::npos)
      << json;
  // Quotes escaped, a tab as \u0009, a Latin-1 byte as its UTF-8 form.
  EXPECT_NE(json.find("\"message\": \"a \\\"quoted\\\" \xC3\xA9 word\", \"card\": \"ab\\u0009cd\xC3\xA9\""),
            std::string::npos)
      << json;
  // No findings still give a valid JSON array, so a reader needs no special case; the text form
  // says so in words instead.
  EXPECT_EQ(format_json({}), "[]\n");
  EXPECT_EQ(format_text({}, "x.dat"), "x.dat: no problems found\n");
}

// The shipped example deck and its files, as a user starts the check on them.
TEST(DeckCheck, ExampleDeckWithItsFilesIsClean) {
  std::vector<Finding> findings;
  std::string error;
  CheckFiles files;
  // The directory macro has to be a string literal, because it is joined to the rest of the path
  // at compile time. Only the deck is named; the files that belong to it are left for the check to
  // find.
  files.deck = HALVERON_SOURCE_DIR "/examples/cobb_river.dat";
  // A false return means that the check could not be made, which is separate from having findings;
  // `error` then says why.
  ASSERT_TRUE(check_files(files, findings, error)) << error;
  EXPECT_EQ(describe(findings), "");
}

// Runs the built program through the shell and returns what it printed, with its exit status in
// `status`. The shell splits `args`, so one string can carry several arguments. Error output is
// merged into the result, so the tests see messages from either stream.
std::string run_command(const std::string& args, int& status) {
  const std::string command = std::string(HALVERON_BINARY) + " " + args + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // `pclose` waits for the program to end and must come after the output has been read to its end.
  // It returns a wait status, from which the macro takes the exit code.
  status = WEXITSTATUS(pclose(pipe));
  return out;
}

TEST(DeckCheck, CommandLineExitStatusAndNoFilesWritten) {
  namespace fs = std::filesystem;
  // The process number keeps test runs that go on at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("halveron_check_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The stream is a temporary that closes at the end of the statement, so the file is complete on
  // disk before the program is started.
  std::ofstream(dir / "bad.dat") << deck_with(29, "HALT\nmissing.ovl");
  std::ofstream(dir / "good.dat") << deck_with(0, "");
  // Shares its name with bad.dat apart from the extension. The command below names only the deck,
  // so the finding for this file shows that the check looks for it by itself. good.dat has no such
  // neighbour.
  std::ofstream(dir / "bad.sen") << "coxy         20.0\n";
  int status = -1;
  const std::string bad = (dir / "bad.dat").string();
  std::string out = run_command("check " + bad, status);
  EXPECT_EQ(status, 0) << out;  // warnings only: the missing file and the lower-case code
  EXPECT_NE(out.find("missing.ovl does not exist"), std::string::npos) << out;
  EXPECT_NE(out.find("bad.sen:1:1: warning: 'coxy' is in lower case"), std::string::npos) << out;
  // The output must be the empty array and nothing else: any extra line on either stream would
  // break a program that parses it.
  out = run_command("check " + (dir / "good.dat").string() + " --format json", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "[]\n");
  std::ofstream(dir / "worse.dat") << deck_with(11, "C-REAR           3.0");
  out = run_command("check " + (dir / "worse.dat").string(), status);
  // One error is enough for exit status 1, whereas the warnings above left it at 0; scripts can
  // rely on the status without reading the text.
  EXPECT_EQ(status, 1) << out;
  // Wrong use of the command: no deck, two decks, an unknown format, an option without its value,
  // an unknown option. These give status 2, apart from the 1 of a faulty deck.
  for (const char* args : {"check", "check a.dat b.dat", "check x.dat --format xml", "check x.dat --obs", "check --frob x.dat"}) {
    out = run_command(args, status);
    EXPECT_EQ(status, 2) << args << "\n" << out;
    // A search backwards from position 0 can match only at the start, so the message must open
    // with the program's name.
    EXPECT_EQ(out.rfind("halveron check: ", 0), 0u) << out;
  }
  std::vector<std::string> names;
  // Lists what the directory holds after all the commands. Only the four files written by this
  // test may be there: the check leaves no output behind and does not create the missing.ovl it
  // reported.
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // The order in which a directory is listed is unspecified, so the names are sorted before they
  // are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"bad.dat", "bad.sen", "good.dat", "worse.dat"}));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace halveron::engine
