// Networks of reaches: the network file's statements, the shapes the check refuses, a
// tributary's outflow entering the reach it joins exactly as typed cards would, and a
// branching network whose reaches run in parallel with the bytes of a one-by-one run.

#include "engine/network/network.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <map>

#include "engine/deck/deck_cards.h"
#include "engine/network/network_file.h"
#include "engine/network/network_graph.h"
#include "engine/network/network_run.h"
#include "engine/reach_deck.h"
#include "support/file_text.h"

namespace halveron::engine {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// Owns a directory named from the process id and the running test, so tests running side by side
// do not share files. It asks for the current test's name, so it can be built only while a test is
// running. The path is made canonical because findings are later compared with it as text.
struct Folder {
  Folder()
      : path(fs::weakly_canonical(fs::path(testing::TempDir()) /
                                  ("network_" + std::to_string(::getpid()) + "_" +
                                   testing::UnitTest::GetInstance()->current_test_info()->name()))) {
    // Clears what an earlier process with the same id may have left; a stale deck or output would
    // otherwise be taken for one of this test's.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  // Gives back the full path, so a network file can be written and passed on in one expression.
  std::string file(const std::string& name, const std::string& text) const {
    write_file(path / name, text);
    return (path / name).string();
  }
  fs::path path;
};

int count_of(const std::vector<Finding>& f, Severity s) { return count(f, s); }

TEST(NetworkFile, ReadsStatementsAndRefusesEachBadOneAtItsColumn) {
  std::vector<Finding> findings;
  // The byte order mark, lower-case keywords, a CRLF ending, a blank line and comments must all be
  // accepted. The last hex escape ends only because the next letter, r, is not a hex digit; a word
  // starting with a to f there would be swallowed into the escape.
  const NetworkFile good = read_network_file(
      "\xEF\xBB\xBFreach MAIN  river deck.dat   ! the main stem\r\n\n  ! a comment\nJOIN T-1 into MAIN at 4.5\n", "r.net",
      findings);
  // T-1 has no REACH statement, yet nothing is reported: this step checks each statement by
  // itself, and names are matched only when the network is loaded.
  EXPECT_TRUE(findings.empty());
  ASSERT_EQ(good.reaches.size(), 1u);
  EXPECT_EQ(good.reaches[0].name.text, "MAIN");
  EXPECT_EQ(good.reaches[0].deck.text, "river deck.dat");  // a path may hold blanks
  ASSERT_EQ(good.joins.size(), 1u);
  EXPECT_EQ(good.joins[0].line, 4);
  EXPECT_EQ(good.joins[0].mile, 4.5f);

  struct Case {
    const char* line;
    // Columns count from 1. A wrong word is reported where it starts; a missing one where it would
    // start after a single blank. "JOIN A" is 6 characters long, so the missing INTO is at column
    // 8.
    int column;
    const char* message;
  };
  const Case cases[] = {
      {"FLOW A INTO B AT 1", 1, "unknown statement 'FLOW'"},
      {"REACH", 7, "REACH needs a name and a deck"},
      {"REACH MAIN", 12, "REACH MAIN needs a deck"},
      {"REACH MAINSTEM123 x.dat", 7, "the reach name 'MAINSTEM123' is not 1 to 10 letters"},
      {"REACH A.B x.dat", 7, "the reach name 'A.B'"},
      {"JOIN A", 8, "JOIN needs INTO"},
      {"JOIN A ONTO B AT 3", 8, "expected INTO, not 'ONTO'"},
      {"JOIN A INTO B", 15, "JOIN needs AT"},
      {"JOIN A INTO B AT", 18, "JOIN needs a river mile"},
      {"JOIN A INTO B AT 3,5", 18, "the river mile '3,5' is not a number"},
      {"JOIN A INTO B AT nan", 18, "the river mile 'nan' is not a number"},
      {"JOIN A INTO B AT 3 4", 20, "text after the river mile"},
      {"JOIN A INTO B/C AT 3", 13, "the main reach name 'B/C'"},
  };
  for (const Case& c : cases) {
    findings.clear();
    const NetworkFile read = read_network_file(std::string("REACH B b.dat\n") + c.line + "\n", "r.net", findings);
    ASSERT_EQ(findings.size(), 1u) << c.line;
    EXPECT_EQ(findings[0].line, 2) << c.line;
    EXPECT_EQ(findings[0].column, c.column) << c.line;
    EXPECT_EQ(findings[0].severity, Severity::error);
    EXPECT_NE(findings[0].message.find(c.message), std::string::npos) << c.line << ": " << findings[0].message;
    EXPECT_EQ(findings[0].card, c.line);
    EXPECT_EQ(read.reaches.size() + read.joins.size(), 1u) << c.line;  // the bad statement is left out
  }
}

TEST(Network, RefusedShapesAreErrorsAtTheirStatements) {
  Folder f;
  // The numbers are the reach's length in miles and its upstream flow: A runs from mile 0 to 10,
  // which is why a join at mile 12.5 is refused below.
  f.file("a.dat", reach_deck("A", 10, 50, {"DO"}));
  f.file("b.dat", reach_deck("B", 4, 10, {"DO"}));
  f.file("c.dat", reach_deck("C", 4, 10, {"DO"}));
  struct Case {
    const char* network;
    int line;
    int column;
    const char* message;
  };
  const Case cases[] = {
      {"REACH A a.dat\nREACH B b.dat\nREACH C c.dat\nJOIN B INTO C AT 1\nJOIN C INTO B AT 1\n", 5, 13,
       "the reaches B, C join in a loop"},
      {"REACH A a.dat\nREACH B b.dat\nJOIN B INTO B AT 1\n", 3, 13, "reach B cannot join itself"},
      {"REACH A a.dat\nREACH B b.dat\nREACH C c.dat\nJOIN B INTO A AT 1\n", 3, 7,
       "reach C joins no reach, and neither does A: a network has exactly one outlet"},
      {"REACH A a.dat\nREACH B b.dat\nJOIN B INTO A AT 12.5\n", 3, 18, "river mile 12.5 is outside reach A (miles 0 to 10)"},
      {"REACH A a.dat\nREACH B b.dat\nJOIN B INTO X AT 1\n", 3, 13, "no reach is named X"},
      {"REACH A a.dat\nREACH B b.dat\nREACH A c.dat\nJOIN B INTO A AT 1\n", 3, 7, "reach A is named twice (first on line 1)"},
      {"REACH A a.dat\nREACH B b.dat\nREACH C c.dat\nJOIN B INTO A AT 1\nJOIN C INTO A AT 2\nJOIN B INTO C AT 1\n", 6, 6,
       "reach B already joins A on line 4"},
      {"REACH A a.dat\nREACH B a.dat\nJOIN B INTO A AT 1\n", 2, 9, "reach B has the deck of reach A"},
      {"REACH A a.dat\nREACH B missing.dat\nJOIN B INTO A AT 1\n", 2, 9, "reach B: cannot read the deck"},
      {"! nothing\n", 1, 1, "the network names no reach"},
  };
  for (const Case& c : cases) {
    Network network;
    std::vector<Finding> findings;
    // The path matters although the text is passed too: the decks are given by bare names and are
    // found beside the network file.
    EXPECT_FALSE(Network::load_text(f.file("r.net", c.network), c.network, network, findings)) << c.message;
    // Warnings and notes may accompany the error, but the error has to come first, as the checks
    // below take the front finding.
    ASSERT_EQ(count_of(findings, Severity::error), 1) << c.message << "\n" << format_text(findings, "r.net");
    const Finding& e = findings.front();
    EXPECT_EQ(e.file, (f.path / "r.net").string());
    EXPECT_EQ(e.line, c.line) << c.message;
    EXPECT_EQ(e.column, c.column) << c.message;
    EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
  }
}

TEST(Network, DecksFindingsInTheirOwnFilesAndTheGroupRules) {
  Folder f;
  // MAIN has NO3, which TRIB lacks (its card labelled TRIB gives the concentration); TRIB has
  // TDS, which MAIN lacks; TRIB holds its mouth at a fixed DO; MAIN's deck has a fault of its own.
  f.file("main.dat", reach_deck("MAIN", 10, 50, {"CBOD", "NO3", "DO"},
                                {{"F", "TRIB             4.0      20.0\n"}, {"NO3", "TRIB             4.0      20.0       0.7\n"},
                                 {"DO", "LOAD             4.5       x.0       1.0\n"}}));
  f.file("trib.dat", reach_deck("TRIB", 3, 20, {"CBOD", "TDS", "DO"},
                                {{"DO", "FIXE             0.0       0.0       0.0       6.0\n"}}));
  const std::string path = f.file("r.net", "REACH MAIN main.dat\nREACH TRIB trib.dat\nJOIN TRIB INTO MAIN AT 4.0\n");
  std::vector<Finding> findings;
  std::string error;
  // True means only that the check could be carried out. This network has an error and still
  // returns true, so a caller must look through the findings to know whether it is accepted.
  ASSERT_TRUE(check_network(path, findings, error));
  std::vector<std::string> seen;
  // Each finding is shortened to file, line, severity letter and the first 40 characters of its
  // message. The expected texts are cut at exactly that length, so a new one must be cut the same
  // way.
  for (const Finding& x : findings)
    seen.push_back(fs::path(x.file).filename().string() + ":" + std::to_string(x.line) + ": " +
                   (x.severity == Severity::error ? "E " : x.severity == Severity::warning ? "W " : "N ") +
                   x.message.substr(0, 40));
  const std::vector<std::string> expected = {
      "r.net:3: W group TDS is modelled in TRIB but not in",
      "r.net:3: W group NO3 is modelled in MAIN but not in",
      "r.net:3: W the DO concentration at the mouth of TRI",
      "main.dat:17: N this card stands for tributary TRIB: the",
      "main.dat:24: N this card stands for tributary TRIB: the",
  };
  // Only the leading findings are pinned: those of the network file come first and those of the
  // decks follow. Others may come after them.
  ASSERT_GE(seen.size(), expected.size()) << format_text(findings, "r.net");
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(seen[k], expected[k]);
  // The deck's own error, in its own file, refuses the network.
  EXPECT_GT(count_of(findings, Severity::error), 0);
  EXPECT_EQ(findings.back().file, (f.path / "main.dat").string());
  // TRIB does not model NO3, so the concentration comes from MAIN's own card, and the warning must
  // say which card that is.
  EXPECT_NE(findings[1].message.find("the concentration of MAIN's card TRIB (line 24)"), std::string::npos);
}

// The tributary's outflow typed as cards into MAIN's deck, through the deck-cards editing: a
// card of each group before its STOP, with the values exactly; the cards standing for it made
// comments.
std::string typed_inflow(const std::string& main, const Mouth& mouth, float mile, float no3_card) {
  std::string text;
  const DeckCards original = DeckCards::parse(main);
  // First pass, on the text alone: a card with nothing but its code goes in before the STOP of
  // each group except DATA, and the old TRIB cards get a comment mark. Text and line ending are
  // copied together, so the other lines stay byte for byte the same.
  for (const Card& c : original.cards()) {
    if (c.kind == CardKind::stop && c.group != "DATA") text += "TRIB\n";
    text += (c.code == "TRIB" ? "!" : "") + c.text + c.end;
  }
  // Parsing again gives the bare cards their kind and group from where they now stand, which
  // decides the fields filled in below. The old cards, now comments, no longer match the code
  // TRIB.
  DeckCards cards = DeckCards::parse(text);
  // DO and CBOD come from records 5 and 6 at the tributary's mouth. NO3 is passed in because the
  // tributary does not model it, and TDS is absent because MAIN has no such group. A card in a
  // group not listed here would make the lookup throw.
  const std::map<std::string, float> concentration = {
      {"CBOD", mouth.concentration[6]}, {"NO3", no3_card}, {"DO", mouth.concentration[5]}};
  for (int p = 0; p < cards.size(); ++p) {
    const Card& c = cards.card(p);
    if (c.code != "TRIB") continue;
    // Every edit's status is checked: a card left without its value would otherwise show up only
    // later, as a puzzling difference between profiles.
    EXPECT_EQ(cards.set_value(p, CardField::mile, mile).status, EditStatus::ok);
    // A flow card keeps the tributary's flow in its inflow field; the cards of the other groups
    // carry the same flow beside their concentration.
    if (c.kind == CardKind::flow) {
      EXPECT_EQ(cards.set_value(p, CardField::inflow, mouth.flow).status, EditStatus::ok) << mouth.flow;
    } else {
      EXPECT_EQ(cards.set_value(p, CardField::flow, mouth.flow).status, EditStatus::ok) << mouth.flow;
      const float value = concentration.at(c.group);
      EXPECT_EQ(cards.set_value(p, CardField::concentration, value).status, EditStatus::ok) << c.group << " " << value;
    }
  }
  return cards.text();
}

TEST(Network, MainEqualsItsDeckWithTheTributaryTypedAsCards) {
  Folder f;
  // Concentrations above 1 and flows above 10, so that every value fits a card's columns exactly.
  const std::string main = reach_deck("MAIN", 10, 50, {"CBOD", "NO3", "DO"},
                                      {{"F", "TRIB             4.0      20.0\nSTP              7.0      10.0\n"},
                                       {"CBOD", "TRIB             4.0      20.0       2.0\nSTP              7.0      10.0      60.0\n"},
                                       {"NO3", "TRIB             4.0      20.0       1.7\nSTP              7.0      10.0       3.0\n"},
                                       {"DO", "TRIB             4.0      20.0       7.0\nSTP              7.0      10.0       3.0\n"}});
  f.file("main.dat", main);
  f.file("trib.dat", reach_deck("TRIB", 3, 20, {"CBOD", "TDS", "DO"},
                                {{"F", "MILL             1.0       5.0\n"}, {"CBOD", "MILL             1.0       5.0      30.0\n"},
                                 {"TDS", "MILL             1.0       5.0     900.0\n"}, {"DO", "MILL             1.0       5.0       4.0\n"}}));
  // Junction 9 of MAIN (mile 4.0) holds the inflow; mile 4.1 is the same junction by the flow cards' rule.
  const std::string path = f.file("r.net", "REACH MAIN main.dat\nREACH TRIB trib.dat\nJOIN TRIB INTO MAIN AT 4.1\n");
  Network network;
  std::vector<Finding> findings;
  std::string error;
  ASSERT_TRUE(Network::load(path, network, findings, error)) << format_text(findings, "r.net");
  // The reach index is ignored: every reach gets a report and the same fixed time, since whole
  // reports are compared and a differing stamp would break the match.
  const auto options = [](int) {
    RunOptions o;
    o.report = true;
    o.clock = [] { return model::LocalTime{2027, 1, 2, 3, 4}; };
    return o;
  };
  // Results are stored by reach index, not in solving order, so they are looked up through find.
  const std::vector<RunResult> runs = run_network_once(network, options);
  const RunResult& trib = runs[static_cast<std::size_t>(network.find("TRIB"))];
  const RunResult& in_network = runs[static_cast<std::size_t>(network.find("MAIN"))];
  ASSERT_TRUE(trib.ok && in_network.ok);
  // The upstream flow of 20 plus the 5 from MILL gives 25.
  EXPECT_EQ(trib.mouth.flow, 25.0f);  // its headwater and its outfall

  // The mile and the NO3 value repeat the 4.1 of the JOIN statement and the 1.7 of MAIN's TRIB
  // card; change them together.
  const std::string typed = typed_inflow(main, trib.mouth, 4.1f, 1.7f);
  // The typed text is given main.dat's path as its name, so that a report naming its deck would
  // still match the one from the network.
  const RunResult alone = run(Deck::from_text(typed, (f.path / "main.dat").string()), options(0));
  ASSERT_TRUE(alone.ok);
  // Records run from 0 to kRecords inclusive and junctions from 1. The comparison is exact, so an
  // inflow that was rounded or computed differently from a typed card would fail here.
  for (int r = 0; r <= kRecords; ++r)
    for (int j = 1; j <= alone.profiles.points; ++j)
      ASSERT_EQ(in_network.profiles.value(r, j), alone.profiles.value(r, j)) << "record " << r << " junction " << j;
  EXPECT_EQ(in_network.report, alone.report);
  // The tributary alone: what its deck gives when run by itself.
  EXPECT_EQ(trib.report, run(Deck::from_text(read_file(f.path / "trib.dat"), (f.path / "trib.dat").string()), options(0)).report);
}

// Five reaches, two levels: A, B and C into OUT at one junction, A1 into A.
struct FiveReaches {
  Folder f;
  std::string path;
  FiveReaches() {
    // The upstream flows are 40, 10, 5, 7 and 3. They add up to 65 at OUT's mouth, which the flow
    // checks of the parallel test rely on.
    f.file("out.dat", reach_deck("OUT", 10, 40, {"CBOD", "DO"}));
    f.file("a.dat", reach_deck("A", 4, 10, {"CBOD", "DO"}));
    f.file("a1.dat", reach_deck("A1", 2, 5, {"CBOD", "DO"}));
    f.file("b.dat", reach_deck("B", 3, 7, {"CBOD", "DO"}));
    f.file("c.dat", reach_deck("C", 5, 3, {"CBOD", "DO"}));
    path = f.file("five.net",
                  "REACH OUT out.dat\nREACH A a.dat\nREACH B b.dat\nREACH C c.dat\nREACH A1 a1.dat\n"
                  "JOIN A INTO OUT AT 6\nJOIN B INTO OUT AT 6\nJOIN C INTO OUT AT 6\nJOIN A1 INTO A AT 2\n");
  }
};

// A reach whose solve throws ends the solving on every worker (none waits for it) and the
// exception reaches the caller.
TEST(Network, AThrowInOneReachEndsTheSolvingAndReachesTheCaller) {
  FiveReaches five;
  Network network;
  std::vector<Finding> findings;
  std::string error;
  ASSERT_TRUE(Network::load(five.path, network, findings, error)) << error;
  // Atomic because up to four workers may add to it at once.
  std::atomic<int> solved{0};
  const int thrower = network.find("A1");
  EXPECT_THROW(solve_in_order(network, 4,
                              [&](int r, Runner&) {
                                // Throws before the count is raised, so the total holds only
                                // reaches that finished.
                                if (r == thrower) throw std::runtime_error("reach failed");
                                ++solved;
                                return true;
                              }),
               std::runtime_error);
  // A waits for A1 and OUT waits for A, so just B and C can be counted, depending on how far the
  // workers got before the throw.
  EXPECT_LT(solved.load(), 5) << "OUT, below A1, was never solved";
}

// With sensitivity, the path from a headwater to the outlet carries each reach's curves of
// the set shown at that reach's points, like its base profile; set 0 loads the base only.
TEST(Network, ThePathToTheOutletCarriesTheSensitivityCurvesOfEachReach) {
  FiveReaches five;
  NetworkRunRequest rq;
  rq.network_path = five.path;
  rq.reach.clock = [] { return model::LocalTime{2027, 1, 2, 3, 4}; };
  rq.reach.sensitivity = true;
  SensitivitySets sets;
  // The codes are padded with blanks to eight characters, unlike those in a ParameterChange. Each
  // set holds a value and its opposite, for example 20 and -30 as the first values, which give two
  // curves to tell apart.
  for (const auto& [code, value] : {std::pair{"COXY    ", 20.0f}, std::pair{"SEDI    ", -30.0f}}) {
    SensitivitySet set;
    set.code = code;
    set.code_index = sensitivity_code_index(code);
    set.values = {value, -value};
    sets.sets.push_back(set);
  }
  // Copied, not moved: the values in sets are read again when the loaded curves are checked.
  rq.reach.parameters = sets;
  const NetworkRunResult result = run_network(rq);
  ASSERT_TRUE(result.ok()) << result.message;
  const int a1 = result.network.find("A1");
  // Sets count from 1, so set 1 is sets[0].
  for (int set : {1, 2}) {
    graphics::GraphicsState g;
    graphics::MeasuredData obs;
    ASSERT_TRUE(load_path_graph(result, a1, g, obs, nullptr, set));
    // The graph's curve numbers start at 1 while a set's values start at 0.
    EXPECT_EQ(g.curve_value[1], sets.sets[static_cast<std::size_t>(set - 1)].values[0]);
    // OUT's junctions first, up to A's mouth, then A's up to A1's mouth, then all of A1's.
    int i = 0;
    for (const char* name : {"OUT", "A", "A1"}) {
      const ExecutionResult& x = result.reaches[static_cast<std::size_t>(result.network.find(name))].result;
      // Finds the set's two runs by their set and column numbers rather than by position, so the
      // order in which a reach stores its runs does not matter.
      const RunResult* curve[2] = {};
      for (const ExecutionRun& run : x.runs)
        if (run.set == set && run.column >= 1 && run.column <= 2) curve[run.column - 1] = &run.result;
      ASSERT_TRUE(curve[0] && curve[1]);
      // A reach is followed only as far as the junction where the next one enters: OUT to A's
      // join, A to A1's join. A1 has nothing further up the path, so all its points count. The
      // join junction itself belongs to the main reach's part.
      const int until = std::string(name) == "A1" ? curve[0]->profiles.points
                                                  : result.network.reach(result.network.find(std::string(name) == "OUT" ? "A" : "A1")).join_junction;
      for (int j = 1; j <= until; ++j) {
        ++i;
        for (int c = 0; c < 2; ++c) {
          // Record 5 is DO and record 6 CBOD. Checking both columns catches curves that were
          // swapped or loaded twice.
          ASSERT_EQ(g.sens_curve(5, i, c + 1), curve[c]->profiles.value(5, j)) << name << " junction " << j;
          ASSERT_EQ(g.sens_curve(6, i, c + 1), curve[c]->profiles.value(6, j)) << name << " junction " << j;
        }
      }
    }
    // The graph must hold no points beyond those just compared; the loop alone would not notice
    // extra ones.
    EXPECT_EQ(i, g.plot_npoints);
    bool changed = false;
    // Guards against a hollow pass: if the set's runs equalled the base run, the comparisons above
    // would hold without showing that the change was applied.
    for (int k = 1; k <= g.plot_npoints; ++k) changed = changed || g.sens_curve(5, k, 1) != g.plot_data(5, k);
    EXPECT_TRUE(changed) << "the set changes the DO profile";
  }
  // Starts from fresh state, since curves left by the sets loaded above would hide whether the
  // call without a set leaves them at zero.
  graphics::GraphicsState base;
  graphics::MeasuredData obs;
  ASSERT_TRUE(load_path_graph(result, a1, base, obs, nullptr));
  EXPECT_EQ(base.sens_curve(5, 1, 1), 0.0f);
}

TEST(Network, FiveReachesRunInParallelWithTheBytesOfOneByOne) {
  FiveReaches five;
  // File name to contents, one map for each round. Both rounds use the same folder and write the
  // same names, so the first round's bytes must be kept in memory before the second overwrites
  // them.
  std::map<std::string, std::string> files[2];
  for (int k = 0; k < 2; ++k) {
    NetworkRunRequest rq;
    rq.network_path = five.path;
    rq.reach.clock = [] { return model::LocalTime{2027, 1, 2, 3, 4}; };
    // One worker first as the reference, then four.
    rq.jobs = k == 0 ? 1 : 4;
    rq.profiles_csv = (five.f.path / "five.csv").string();
    const NetworkRunResult result = run_network(rq);
    ASSERT_TRUE(result.ok()) << result.message;
    // Every reach after the reaches flowing into it.
    std::vector<int> position(5);
    // Turns the solving order round, from place to reach into reach to place, so that a reach and
    // the one it joins can be compared directly.
    for (int i = 0; i < 5; ++i) position[static_cast<std::size_t>(result.network.order()[static_cast<std::size_t>(i)])] = i;
    for (int r = 0; r < 5; ++r) {
      const int m = result.network.reach(r).main;
      // The outlet has a negative main and nothing to come before.
      if (m >= 0) {
        EXPECT_LT(position[static_cast<std::size_t>(r)], position[static_cast<std::size_t>(m)]);
      }
    }
    // The water of the three tributaries meets at one junction: OUT's flow below it is its own
    // upstream flow plus their outflows, A's including A1's.
    const auto mouth = [&](const char* name) {
      return result.reaches[static_cast<std::size_t>(result.network.find(name))].result.runs.front().result.mouth.flow;
    };
    EXPECT_FLOAT_EQ(mouth("A1"), 5.0f);
    // 10 of its own and 5 from A1 make 15; OUT then has 40 + 15 + 7 + 3 = 65. If A were solved
    // without A1's water, both sums would fail.
    EXPECT_FLOAT_EQ(mouth("A"), 10.0f + mouth("A1"));
    EXPECT_FLOAT_EQ(mouth("OUT"), 40.0f + mouth("A") + mouth("B") + mouth("C"));
    ASSERT_TRUE(result.minimum_do.found);
    // Takes in the whole folder, decks and network file included, so the comparison also shows
    // that running left the inputs the same in both rounds.
    for (const auto& e : fs::directory_iterator(five.f.path)) files[k][e.path().filename().string()] = read_file(e.path());
  }
  EXPECT_EQ(files[0], files[1]);
  EXPECT_TRUE(files[0].count("out.out") && files[0].count("a1.out") && files[0].count("five.csv"));
  EXPECT_EQ(files[0]["five.csv"].substr(0, 15), "reach,junction,");
  // A headwater reach in a network writes what its deck writes when executed alone.
  ExecutionRequest alone;
  // C has nothing flowing into it, so the network adds nothing to its deck; A or OUT would not
  // match a run of their decks alone. This run writes c.out again in the same folder, which is why
  // it is compared with the copy held in memory.
  alone.deck_path = (five.f.path / "c.dat").string();
  alone.clock = [] { return model::LocalTime{2027, 1, 2, 3, 4}; };
  alone.write.trace = false;
  ASSERT_TRUE(execute(alone).normal);
  EXPECT_EQ(read_file(five.f.path / "c.out"), files[0]["c.out"]);
}

}  // namespace
}  // namespace halveron::engine
