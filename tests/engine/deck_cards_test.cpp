/*
 * Exercises card-level editing of river-model decks: `DeckCards::parse` splits a text into
 * classified cards, edits rewrite number fields or add a comment line, and `text()` gives the deck
 * back. The tests go from reading (kinds, groups, where the model stops) through number formatting
 * to edits, and then run edited decks through the model to compare their results with runs of the
 * original. Helpers diff two texts by line and column, so a test can prove what an edit left
 * alone. Card positions count from 0 while `line` counts from 1, so many checks convert between
 * them.
 */
#include "engine/deck/deck_cards.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "model/model_state.h"
#include "records/numbers.h"

namespace halveron::engine {
namespace {

// Read in binary so that line ends arrive unchanged; the byte-for-byte comparisons with `text()`
// depend on it. If the file cannot be opened the result is an empty string, not an exception.
std::string example_text() {
  std::ifstream in(std::filesystem::path(HALVERON_SOURCE_DIR) / "examples" / "cobb_river.dat", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of `a` and `b` that differ, as 1-based numbers.
std::vector<int> changed_lines(const std::string& a, const std::string& b) {
  std::vector<int> changed;
  std::istringstream x(a), y(b);
  std::string p, q;
  // Stops at the end of the shorter text, so added or dropped lines at the end go unnoticed. That
  // suits edits that keep the number of lines; after an inserted line every later pair would be
  // compared out of step.
  for (int n = 1; std::getline(x, p) && std::getline(y, q); ++n) {
    if (p != q) changed.push_back(n);
  }
  return changed;
}

// The columns (1-based, first and last) where two lines differ.
std::pair<int, int> changed_columns(const std::string& a, const std::string& b) {
  int first = 0, last = 0;
  for (std::size_t k = 0; k < std::max(a.size(), b.size()); ++k) {
    // Past its end a line counts as blanks, so trailing blanks are no difference: "LOAD" and "LOAD
    // " give {0, 0}, the result for equal lines.
    const char p = k < a.size() ? a[k] : ' ';
    const char q = k < b.size() ? b[k] : ' ';
    if (p == q) continue;
    // Zero can mark "nothing found yet" because the columns count from 1.
    if (first == 0) first = static_cast<int>(k) + 1;
    last = static_cast<int>(k) + 1;
  }
  return {first, last};
}

// Gives the position of the first card that starts with the text, or -1. A code that occurs in
// several groups is found in the earliest one, and a longer code with the same start also matches.
int find_line(const DeckCards& deck, std::string_view start) {
  for (int p = 0; p < deck.size(); ++p) {
    if (deck.card(p).text.starts_with(start)) return p;
  }
  return -1;
}

TEST(DeckCards, ExampleIsClassifiedAsTheModelReadsIt) {
  const std::string text = example_text();
  const DeckCards deck = DeckCards::parse(text);
  // The round trip comes first: parsing must lose no byte, or the edit tests could not blame a
  // changed line on the edit.
  EXPECT_EQ(deck.text(), text);
  EXPECT_EQ(deck.problem().line, 0) << deck.problem().text;
  EXPECT_EQ(deck.card(0).kind, CardKind::title);
  EXPECT_EQ(deck.card(1).kind, CardKind::network);
  EXPECT_EQ(deck.card(2).kind, CardKind::comment);

  const int depth = find_line(deck, "DEPTH D");
  // An assert, since -1 used as a position in the lines below would index outside the deck.
  ASSERT_GE(depth, 0);
  EXPECT_EQ(deck.card(depth).kind, CardKind::data_code);
  EXPECT_EQ(deck.card(depth).count, 4);
  EXPECT_EQ(deck.data_lines(depth).size(), 4u);
  // `parent` is a position in the deck, not a line number, and leads from a data line back to its
  // code card.
  EXPECT_EQ(deck.card(depth + 1).parent, depth);
  // C-REAER has no data lines: the number on the card is itself the value, which is why its kind
  // differs from that of DEPTH D, whose number is a count.
  EXPECT_EQ(deck.card(find_line(deck, "C-REAER")).kind, CardKind::data_value);
  EXPECT_EQ(deck.value(find_line(deck, "C-REAER"), CardField::number).value, 3.0f);

  const int stp1 = find_line(deck, "STP1");
  EXPECT_EQ(deck.card(stp1).kind, CardKind::flow);
  EXPECT_EQ(deck.card(stp1).group, "FLOW");
  EXPECT_EQ(deck.value(stp1, CardField::inflow).value, 18.0f);

  const int cbod = find_line(deck, "CBOD");
  EXPECT_EQ(deck.card(cbod).kind, CardKind::group);
  EXPECT_EQ(deck.card(cbod + 2).kind, CardKind::load);
  EXPECT_EQ(deck.card(cbod + 2).code, "LOAD");
  EXPECT_EQ(deck.card(cbod + 2).parent, cbod);
  EXPECT_EQ(deck.value(cbod + 4, CardField::concentration).value, 45.0f);

  struct Count {
    CardKind kind;
    std::size_t n;
  };
  // Groups: DATA, FLOW and nine constituents; every group ends with STOP.
  for (const Count& c : {Count{CardKind::group, 11}, Count{CardKind::stop, 11}, Count{CardKind::fixed, 5},
                         Count{CardKind::flow, 7}, Count{CardKind::halt, 1}, Count{CardKind::overlay, 1},
                         Count{CardKind::data_value, 2}}) {
    EXPECT_EQ(deck.of_kind(c.kind).size(), c.n) << kind_name(c.kind);
  }
  // The overlay card is the line after HALT, and its whole text is a file name.
  EXPECT_EQ(deck.card(deck.of_kind(CardKind::overlay)[0]).text, "cobb_river.ovl");
  EXPECT_TRUE(deck.has_group("NH3"));
  EXPECT_FALSE(deck.has_group("NBOD"));
  EXPECT_EQ(deck.with_code("DEPTH E").size(), 1u);
  EXPECT_EQ(deck.with_code("A2"), deck.with_code("DEPTH E"));  // another name of the same card
}

TEST(DeckCards, WhereTheModelStopsReading) {
  const std::string head = "TITLE\n       0.0      10.0       0.0        10\n";
  struct Case {
    std::string text;
    int line;  // at the end of the deck: its last line
    std::string problem;
  };
  const Case cases[] = {
      {"", 0, "the deck ends before its title card"},
      {"! only a comment\n", 1, "the deck ends before its title card"},
      {"TITLE\n       0.0      1x.0       0.0        10\nHALT\n", 2, "the network card cannot be read"},
      {"TITLE\n       0.0      10.0       0.0      1000\nHALT\n", 2, "the number of sections is not 1 to 999"},
      {"TITLE\n      10.0       0.0       0.0        10\nHALT\n", 2, "the upstream river mile is not above the downstream one"},
      {head + "XXXX\nHALT\n", 3, "group code 'XXXX' is not valid"},
      {head + "sali\nHALT\n", 3, "group code 'sali' is not valid"},
      {head + "DATA\nTEMPS            1\n    1           0.0      20.0\nSTOP\nHALT\n", 4, "data code 'TEMPS' does not exist"},
      {head + "DATA\nTEMP          1001\nHALT\n", 4, "data code TEMP has more than 1000 data lines"},
      {head + "DATA\nTEMP             0\nSTOP\nHALT\n", 4, "data code TEMP has no data lines"},
      {head + "DATA\nTEMP             1\n    1           0.0      2O.0\nSTOP\nHALT\n", 5, "the data line cannot be read"},
      {head + "DATA\nTEMP      x        1\nSTOP\nHALT\n", 4, "the data code card cannot be read"},
      {head + "FLOW\nHEAD          10.0      1OO.0\nSTOP\nHALT\n", 4, "the flow card cannot be read"},
      {head + "CBOD\nLOAD          10.0      100.0       2.0       x\nSTOP\nHALT\n", 4, "the quality card cannot be read"},
      {head + "FLOW\nHEAD          10.0     100.0\n", 4, "the deck ends inside the FLOW group"},
      {head + "DATA\nTEMP             2\n    1           0.0      20.0\n", 5, "the deck ends inside the DATA group"},
      {head + "DO\nSTOP\n", 4, "the deck ends before HALT"},
  };
  for (const Case& c : cases) {
    const DeckCards deck = DeckCards::parse(c.text);
    EXPECT_EQ(deck.problem().line, c.line) << c.text;
    EXPECT_EQ(deck.problem().text, c.problem) << c.text;
    // A deck that stops the model is still kept whole, so it can be written back unchanged.
    EXPECT_EQ(deck.text(), c.text);
    // A card that does not convert gives the model nothing, so nothing in it can be edited.
    if (c.problem.ends_with("cannot be read")) {
      EXPECT_EQ(deck.card(c.line - 1).kind, CardKind::unread) << c.text;
      // The edit is tried on a copy because `deck` is const and `set_value` changes the object it
      // is called on.
      EXPECT_EQ(DeckCards(deck).set_value(c.line - 1, CardField::value, 1.0f).status, EditStatus::no_such_field);
    }
  }
}

TEST(DeckCards, CommentsLineEndsAndTheLinesAfterHalt) {
  // Seventeen lines that end in CR LF, except for the last, which has no line end. A comment
  // stands between the count card and its data lines, and two lines starting with '!' follow HALT.
  const std::string text =
      "! first\r\nTITLE\r\n       0.0      10.0       0.0        10\r\nDATA\r\nTEMP             2\r\n! between\r\n"
      "    1           0.0      20.0\r\n    2          10.0      22.0\r\nSTOP\r\nSALINITY\r\nLOAD          10.0"
      "       5.0       1.0\r\nSENS\r\nSTOP\r\nHALT\r\n! not a comment: the overlay name\r\nmore\r\n! last";
  const DeckCards deck = DeckCards::parse(text);
  EXPECT_EQ(deck.text(), text);
  EXPECT_EQ(deck.problem().line, 0) << deck.problem().text;
  // The line right after HALT is the overlay name even though it starts with '!'. One line later
  // the '!' marks a comment again, while plain text there is unread.
  const CardKind expected[] = {CardKind::comment, CardKind::title, CardKind::network, CardKind::group,
                               CardKind::data_code, CardKind::comment, CardKind::data_line, CardKind::data_line,
                               CardKind::stop, CardKind::group, CardKind::load, CardKind::sens, CardKind::stop,
                               CardKind::halt, CardKind::overlay, CardKind::unread, CardKind::comment};
  ASSERT_EQ(deck.size(), static_cast<int>(std::size(expected)));
  for (int p = 0; p < deck.size(); ++p) EXPECT_EQ(deck.card(p).kind, expected[p]) << p;
  EXPECT_EQ(deck.card(9).group, "SALI");  // only columns 1-4 count
  EXPECT_EQ(deck.card(1).end, "\r\n");
  EXPECT_EQ(deck.card(16).end, "");
  // The comment at position 5 is skipped: it neither counts towards the 2 lines TEMP announces nor
  // appears among its data lines.
  EXPECT_EQ(deck.data_lines(4), (std::vector<int>{6, 7}));
}

TEST(DeckCards, FieldTextIsShortestExactOrSaysItRounded) {
  struct Case {
    float value;
    int decimals;
    std::string text;
    bool exact;
  };
  // With -1 decimals the shortest text is wanted, as in '90.', while 3 asks for at least three
  // decimals where they fit. 1.2345678E-12 would take 13 characters, so it is cut to the ten of
  // '1.2346E-12' and `exact` turns false.
  const Case cases[] = {
      {90.0f, 3, "    90.000", true},
      {55.5555f, 3, "   55.5555", true},  // three decimals would not read back
      {90.0f, -1, "       90.", true},
      {0.3f, -1, "       0.3", true},
      {1e-7f, -1, "      1E-7", true},
      {-2.5e12f, -1, "   -2.5E12", true},
      {0.1234567f, -1, " 0.1234567", true},
      {1.2345678e-12f, -1, "1.2346E-12", false},
      {-3.4028235e38f, -1, "-3.4028E38", false},  // -3.403E38 would read as an overflow
  };
  for (const Case& c : cases) {
    const FieldText t = format_field(c.value, 10, c.decimals);
    EXPECT_EQ(t.text, c.text) << c.value;
    EXPECT_EQ(t.exact, c.exact) << c.value;
    float got = 0;
    ASSERT_TRUE(records::parse_real(t.text, 0, 0, got)) << t.text;
    // `reads_as` must be the number the model's own reader gets from the text, so a caller can
    // learn the rounded value without parsing it again.
    EXPECT_EQ(got, t.reads_as) << c.value;
  }
  // NaN has no field text; the empty string is the sign of that.
  EXPECT_TRUE(format_field(std::nanf(""), 10).text.empty());
}

TEST(DeckCards, FieldTextReadsBackAsItSays) {
  // Seeded: the same values every run. From 1 up to 1E8 every float fits ten columns exactly;
  // anywhere else the text must read back to what it claims, exact or not.
  std::mt19937 random(17);
  // Drawing the exponent evenly gives small and large magnitudes the same share: 3 becomes 1000
  // and 6 becomes a million. Drawing the value itself would leave almost nothing below 1E6.
  std::uniform_real_distribution<float> decade(0.0f, 8.0f);
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int k = 0; k < 20000; ++k) {
    const float ordinary = std::pow(10.0f, decade(random));
    // Random bit patterns reach negative, tiny and huge floats alike. Infinities and NaN are
    // swapped for 1 because they have no readable field text.
    float any = std::bit_cast<float>(bits(random));
    if (!std::isfinite(any)) any = 1.0f;
    for (const float value : {ordinary, any}) {
      const FieldText t = format_field(value, 10);
      float got = 0;
      ASSERT_EQ(t.text.size(), 10u) << value;
      ASSERT_TRUE(records::parse_real(t.text, 0, 0, got)) << t.text;
      ASSERT_EQ(got, t.reads_as) << t.text;
      // Checked in both directions: a rounded text may not claim to be exact, and an exact one may
      // not claim to be rounded.
      ASSERT_EQ(t.exact, got == value) << value << " as '" << t.text << "'";
    }
    ASSERT_TRUE(format_field(ordinary, 10).exact) << ordinary;
  }
}

TEST(DeckCards, SetValueWritesOnlyItsColumns) {
  const std::string text = example_text();
  DeckCards deck = DeckCards::parse(text);
  // The part after '@' is the river mile, which picks one of several cards labelled LOAD. `at(0)`
  // throws if nothing matches, so a failed lookup cannot pass on as a wrong card.
  const int load = deck.find_load("LOAD@21", {"CBOD"}).cards.at(0);
  ASSERT_EQ(deck.scale_concentration(load, 2.0).status, EditStatus::ok);
  const std::string edited = deck.text();
  ASSERT_EQ(changed_lines(text, edited), std::vector<int>{deck.card(load).line});
  // Doubling 45.000 gives 90.000: the field keeps the three decimals it had and stays
  // right-aligned in columns 31-40.
  EXPECT_EQ(deck.card(load).text, "LOAD           21.00     18.00    90.000");
  EXPECT_EQ(deck.value(load, CardField::concentration).value, 90.0f);

  // A short line is padded up to the field; a count or an absent field is refused.
  DeckCards short_line = DeckCards::parse("T\n       0.0      10.0       0.0        10\nCBOD\nLOAD\nSTOP\nHALT\n");
  ASSERT_EQ(short_line.card(3).kind, CardKind::load);
  EXPECT_EQ(short_line.set_value(3, CardField::concentration, 1.5f).status, EditStatus::ok);
  // The value ends in column 40 and the mile and flow columns stay blank. An empty field offers no
  // decimals to keep, so the shortest text is written.
  EXPECT_EQ(short_line.card(3).text, "LOAD                                 1.5");
  // The number on a DEPTH D card is the count of its data lines; changing it alone would shift
  // which lines the model reads as data.
  EXPECT_EQ(deck.set_value(find_line(deck, "DEPTH D"), CardField::number, 5.0f).status, EditStatus::structural);
  // A load card has a flow field but no inflow field, which belongs to flow cards. None of the
  // four refusals here may touch the card, as the column check at the end confirms.
  EXPECT_EQ(deck.set_value(load, CardField::inflow, 5.0f).status, EditStatus::no_such_field);
  EXPECT_EQ(deck.set_value(load, CardField::flow, std::nanf("")).status, EditStatus::not_a_number);
  EXPECT_EQ(deck.set_value(1, CardField::sections, 1e10f).status, EditStatus::out_of_range);
  const EditResult tiny = deck.set_value(load, CardField::concentration, 1.2345678e-12f);
  // A rounded edit is still made: the card now holds `written`, not the number asked for.
  EXPECT_EQ(tiny.status, EditStatus::rounded);
  EXPECT_EQ(deck.value(load, CardField::concentration).value, tiny.written);
  // The original line is cut out of the untouched text and compared with the card after all edits,
  // so the mile and flow columns are shown to be intact.
  EXPECT_EQ(changed_columns(text.substr(text.find("LOAD           21.00     18.00    45.000"), 40), deck.card(load).text),
            (std::pair<int, int>{31, 40}));
}

TEST(DeckCards, ParameterChangesWrittenIntoTheirCards) {
  const std::string text = example_text();
  struct Case {
    std::string code;
    float value;
    ChangeStatus status;
    // Codes as the cards carry them, which can differ from the code of the change: COXY is written
    // into CDECAY cards, and WIDTH into both WIDTH A and WIDTH C.
    std::vector<std::string> codes;  // cards whose data lines change
    int values;
  };
  // `values` is counted apart from the lines, since one NONPFLOW data line can hold two values.
  // REAER is refused here although its code is known; the test of input reaeration rates shows
  // when it is accepted.
  const Case cases[] = {
      {"COXY", 30.0f, ChangeStatus::ok, {"CDECAY"}, 3},
      {"TEMP", 2.0f, ChangeStatus::ok, {"TEMP"}, 3},
      {"WIDTH", 20.0f, ChangeStatus::ok, {"WIDTH A", "WIDTH C"}, 8},
      {"NONPFLOW", 10.0f, ChangeStatus::ok, {"NONPFLOW"}, 6},
      {"SLOPE", 10.0f, ChangeStatus::no_cards, {}, 0},
      {"REAER", 10.0f, ChangeStatus::not_expressible, {}, 0},
      {"XXXXXXXX", 10.0f, ChangeStatus::unknown_code, {}, 0},
      {"COXY", std::nanf(""), ChangeStatus::not_a_number, {}, 0},
  };
  for (const Case& c : cases) {
    DeckCards deck = DeckCards::parse(text);
    const DeckCards before = deck;
    const ChangeResult r = deck.apply_change({c.code, c.value});
    EXPECT_EQ(r.status, c.status) << c.code << ": " << r.message;
    EXPECT_EQ(r.values_changed, c.values) << c.code;
    // Collects the lines that changed under the named cards only. If this list equals the changed
    // lines of the whole text, nothing outside those cards moved.
    std::vector<int> expected;
    for (const std::string& code : c.codes) {
      for (int card : deck.with_code(code)) {
        for (int p : deck.data_lines(card)) {
          if (deck.card(p).text != before.card(p).text) expected.push_back(deck.card(p).line);
        }
      }
    }
    // The lines were gathered code by code, so they need not be in deck order, while
    // `changed_lines` gives them ascending.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(changed_lines(text, deck.text()), expected) << c.code;
    if (c.values > 0) {
      // Without this, a change that did nothing would pass, with two empty lists being equal.
      EXPECT_FALSE(expected.empty());
    }
  }
  DeckCards deck = DeckCards::parse(text);
  deck.apply_change({"COXY", 30.0f});
  const int cdecay = deck.with_code("COXY").at(0);
  // The change is a percentage: 0.325 is 1.3 times 0.25.
  EXPECT_EQ(deck.value(deck.data_lines(cdecay)[1], CardField::value).value, 0.325f);
  // Applied to the deck that already carries the COXY change, so edits build on each other.
  deck.apply_change({"TEMP", -1.5f});
  EXPECT_EQ(deck.value(deck.data_lines(deck.with_code("TEMP").at(0))[0], CardField::value).value, 26.0f);
}

TEST(DeckCards, InputReaerationRatesCanBeScaled) {
  const std::string head = "T\n       0.0      10.0       0.0        10\nDATA\n";
  const std::string rates = "REAER            1\n    1           0.0       2.0\n";
  // The later of the two cards decides. REAER after C-REAER puts the input rates in force, and 2.0
  // raised by 50 percent is 3.0; with C-REAER last the rates come from the equation and no card
  // value can carry the change.
  DeckCards input = DeckCards::parse(head + "C-REAER          3\n" + rates + "STOP\nHALT\n");
  EXPECT_EQ(input.apply_change({"REAER", 50.0f}).status, ChangeStatus::ok);
  EXPECT_EQ(input.value(input.data_lines(input.with_code("REAER")[0])[0], CardField::value).value, 3.0f);
  DeckCards computed = DeckCards::parse(head + rates + "C-REAER          3\nSTOP\nHALT\n");
  EXPECT_EQ(computed.apply_change({"REAER", 50.0f}).status, ChangeStatus::not_expressible);
}

TEST(DeckCards, EditedDecksRunAsTheirEditsMean) {
  const std::string text = example_text();
  const Deck original = Deck::from_text(text);
  for (const ParameterChange& change : {ParameterChange{"COXY", 30.0f}, ParameterChange{"TEMP", 2.0f},
                                        ParameterChange{"WIDTH", -20.0f}, ParameterChange{"DEPTH", 15.0f}}) {
    DeckCards deck = DeckCards::parse(text);
    ASSERT_EQ(deck.apply_change(change).status, ChangeStatus::ok) << change.code;
    RunOptions o;
    o.changes = {change};
    // One run leaves the deck alone and applies the change inside the model; the other has it
    // written in the cards and gets no changes. Profile 5, dissolved oxygen, responds to all four
    // parameters.
    const RunResult by_slot = run(original, o);
    const RunResult by_cards = run(Deck::from_text(deck.text()), {});
    ASSERT_TRUE(by_slot.ok && by_cards.ok) << change.code;
    // The same change, applied before or after the interpolation: equal to float rounding.
    for (int j = 1; j <= by_slot.profiles.points; ++j) {
      EXPECT_NEAR(by_cards.profiles.value(5, j), by_slot.profiles.value(5, j), 2e-4) << change.code << " at " << j;
    }
  }

  // The conservative tracer has one source: doubling its concentration doubles the profile.
  DeckCards deck = DeckCards::parse(text);
  const LabelMatch tracer = deck.find_load("LOAD@21", {"CONS"});
  ASSERT_EQ(tracer.cards.size(), 1u) << tracer.error;
  ASSERT_EQ(deck.scale_concentration(tracer.cards[0], 2.0).status, EditStatus::ok);
  // Two runners, because both final states are held by reference and compared side by side.
  Runner once, twice;
  ASSERT_TRUE(once.run(original, {}).ok);
  ASSERT_TRUE(twice.run(Deck::from_text(deck.text()), {}).ok);
  const auto& a = once.state();
  const auto& b = twice.state();
  for (int j = 1; j <= a.n_junctions; ++j) {
    // The small absolute part keeps the tolerance above zero at junctions the tracer barely
    // reaches.
    EXPECT_NEAR(b.pred_cons[j], 2.0f * a.pred_cons[j], 1e-5f * a.pred_cons[j] + 1e-6f) << j;
  }
  // A profile of zeros would satisfy the doubling check, so one junction must show real tracer.
  EXPECT_GT(a.pred_cons[40], 1.0f);
}

TEST(DeckCards, CommentAtTheTopLeavesTheRunAlone) {
  const std::string text = example_text();
  DeckCards deck = DeckCards::parse(text);
  // The line break inside the text becomes a blank; otherwise the second half would stand as a
  // card of its own in front of the title.
  deck.add_comment("calibrated: COXY +30\nby test");
  EXPECT_EQ(deck.text(), "!calibrated: COXY +30 by test\n" + text);
  EXPECT_EQ(deck.card(1).kind, CardKind::title);
  EXPECT_EQ(deck.card(1).line, 2);
  const RunResult before = run(Deck::from_text(text), {});
  const RunResult after = run(Deck::from_text(deck.text()), {});
  ASSERT_TRUE(after.ok);
  // Compared for equality with no tolerance, since a comment may not alter the arithmetic at all.
  EXPECT_EQ(after.profiles.record[5], before.profiles.record[5]);
  EXPECT_EQ(after.title, before.title);

  // The new line takes the deck's own line end: CR LF where the first line ends so or has a lone
  // CR, otherwise LF. An empty deck becomes just the comment.
  for (const auto& [deck_text, with_comment] : {std::pair<std::string, std::string>{"T\r\nX", "!c\r\nT\r\nX"},
                                                {"T\r", "!c\r\nT\r"}, {"T", "!c\nT"}, {"", "!c\n"}}) {
    DeckCards d = DeckCards::parse(deck_text);
    d.add_comment("c");
    EXPECT_EQ(d.text(), with_comment);
    EXPECT_EQ(d.size(), DeckCards::parse(deck_text).size() + 1);
  }
}

TEST(DeckCards, LoadsAreNamedByTheirFullLabel) {
  const std::string text =
      "T\n       0.0      10.0       0.0        10\nFLOW\nHEAD          10.0     100.0\nWWTP CNTY      5.0"
      "       4.0\nWWTP EAST      5.0       2.0\nSTOP\nCBOD\nHEAD          10.0     100.0       2.0\nWWTP CNTY      5.0"
      "       4.0      20.0\nWWTP EAST      5.0       2.0      30.0\nSTOP\nDO\nWWTP CNTY      5.0       4.0       2.0\n"
      "STOP\nHALT\n";
  const DeckCards deck = DeckCards::parse(text);
  ASSERT_EQ(deck.problem().line, 0) << deck.problem().text;
  struct Case {
    std::string name;
    std::vector<std::string> groups;
    std::vector<int> lines;
    std::string error;
  };
  // A lookup gives either cards or an error text. The label may match in one group and be missing
  // from another, and a mile that does not fit gets its own message.
  const Case cases[] = {
      {"WWTP CNTY", {"CBOD"}, {10}, ""},
      {"WWTP EAST", {"CBOD"}, {11}, ""},
      {"WWTP CNTY", {"CBOD", "DO"}, {10, 14}, ""},
      {"WWTP CNTY@5", {"CBOD"}, {10}, ""},
      {"WWTP", {"CBOD"}, {}, "no load card is labelled 'WWTP'"},
      {"WWTP EAST", {"DO"}, {}, "load 'WWTP EAST' has no card in the groups DO"},
      {"WWTP EAST@6.5", {"CBOD"}, {}, "load 'WWTP EAST' has no card at river mile 6.5"},
  };
  for (const Case& c : cases) {
    const LabelMatch m = deck.find_load(c.name, c.groups);
    std::vector<int> lines;
    for (int p : m.cards) lines.push_back(deck.card(p).line);
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_EQ(m.error, c.error) << c.name;
  }
  const DeckCards example = DeckCards::parse(example_text());
  // One label at six miles is ambiguous, and the message lists the miles to choose from instead of
  // taking the first.
  EXPECT_EQ(example.find_load("LOAD", {"CBOD"}).error,
            "load 'LOAD' is at several river miles (30, 24, 21, 17.5, 13, 8): name one as LOAD@MILE");
  // The mile is compared as a number, so 17.50 finds the card at 17.5, once in each of the two
  // groups.
  EXPECT_EQ(example.find_load("LOAD@17.50", {"CBOD", "NH3"}).cards.size(), 2u);
}

}  // namespace
}  // namespace halveron::engine
