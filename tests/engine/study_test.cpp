// Studies: several decks and networks varied together, their units and names, the changes
// each unit takes from qualified codes, the gate over every member, and runs that equal each
// deck's own run.

#include "engine/study/study.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/check/deck_check.h"
#include "engine/network/network_run.h"
#include "engine/study_fixture.h"

namespace halveron::engine {
namespace {

namespace fs = std::filesystem;
using study_fixture::Folder;
using study_fixture::load;
using study_fixture::write_river;

std::vector<std::string> names_of(const Study& s) {
  std::vector<std::string> names;
  for (const StudyUnit& u : s.units()) names.push_back(u.name);
  return names;
}

RunOptions plain() { return RunOptions{}; }

TEST(Study, TwoDecksRunAsEachDeckAloneWithTheirOwnChanges) {
  Folder f;
  write_river(f);
  const study_fixture::Loaded l = load(f, {"JULY.dat", "sept.dat"});
  ASSERT_TRUE(l.ok) << finding_lines(l.check.findings) << l.check.error;
  EXPECT_EQ(names_of(l.study), (std::vector<std::string>{"JULY", "sept"}));
  EXPECT_FALSE(l.study.single_deck());
  EXPECT_FALSE(l.study.has_reaches());

  // COXY for both, TEMP for JULY only (named without regard to case).
  const StudyRun run = l.study.run({{"COXY", 20}, {"TEMP@july", 3}}, thread_runner(), plain());
  ASSERT_TRUE(run.ok) << run.error;
  for (const auto& [unit, changes] : std::vector<std::pair<int, std::vector<ParameterChange>>>{
           {0, {{"COXY", 20}, {"TEMP", 3}}}, {1, {{"COXY", 20}}}}) {
    RunOptions alone;
    alone.changes = changes;
    const RunResult own = engine::run(l.study.unit(unit).deck, alone);
    EXPECT_EQ(run.units[static_cast<std::size_t>(unit)].profiles.record, own.profiles.record) << unit;
  }
  // The study's minimum is the lower of the two, with the unit named.
  const int low = run.units[0].minimum_do.value <= run.units[1].minimum_do.value ? 0 : 1;
  ASSERT_TRUE(run.minimum_do.found);
  EXPECT_EQ(run.minimum_do.unit, low);
  EXPECT_EQ(run.minimum_do.at.junction, run.units[static_cast<std::size_t>(low)].minimum_do.junction);
  EXPECT_TRUE(l.check.warnings().empty()) << finding_lines(l.check.findings);
}

TEST(Study, ASingleDeckRunsByteForByteAsTheDeck) {
  Folder f;
  write_river(f);
  const study_fixture::Loaded l = load(f, {"JULY.dat"});
  ASSERT_TRUE(l.ok);
  EXPECT_TRUE(l.study.single_deck());
  RunOptions options;
  options.report = true;
  options.clock = [] { return model::LocalTime{}; };
  const StudyRun in_study = l.study.run({{"SEDI", -30}, {"SEDI@JULY", 10}}, thread_runner(), options);
  options.changes = {{"SEDI", -30}, {"SEDI", 10}};
  const std::optional<Deck> deck = [&] {
    std::string e;
    return Deck::read(f.path / "JULY.dat", e);
  }();
  ASSERT_TRUE(deck);
  const RunResult alone = engine::run(*deck, options);
  ASSERT_TRUE(in_study.ok);
  EXPECT_EQ(in_study.units[0].report, alone.report);
  EXPECT_EQ(in_study.units[0].window_lines, alone.window_lines);
}

TEST(Study, ANetworkIsAUnitPerReachAndATributaryChangeReachesTheOutlet) {
  Folder f;
  write_river(f);
  const study_fixture::Loaded l = load(f, {"RIVER.net"});
  ASSERT_TRUE(l.ok) << finding_lines(l.check.findings) << l.check.error;
  EXPECT_EQ(names_of(l.study), (std::vector<std::string>{"MAIN", "MILL"}));
  EXPECT_EQ(l.study.unit(1).reach_name, "MILL");

  const StudyRun base = l.study.run({}, thread_runner(), plain());
  const StudyRun faster = l.study.run({{"COXY@MILL", 80}}, thread_runner(), plain());
  ASSERT_TRUE(base.ok && faster.ok);
  // As the network's own run in memory.
  const std::vector<RunResult> own = run_network_once(l.study.members()[0].network, [](int) { return RunOptions{}; });
  EXPECT_EQ(base.units[0].profiles.record, own[0].profiles.record);
  // Faster decay in the tributary changes what it brings to MAIN: MAIN's DO moves below the join
  // (mile 6) and not above it; MAIN's own deck is unchanged.
  const Profiles& was = base.units[0].profiles;
  const Profiles& now = faster.units[0].profiles;
  ASSERT_EQ(was.points, now.points);
  for (int j = 1; j <= was.points; ++j) {
    const float mile = was.mile[static_cast<std::size_t>(j - 1)];
    if (mile > 6.25f) {
      EXPECT_EQ(now.value(5, j), was.value(5, j)) << "mile " << mile;
    }
    if (mile < 5.75f) {
      EXPECT_NE(now.value(5, j), was.value(5, j)) << "mile " << mile;
    }
  }
  EXPECT_NE(faster.units[1].minimum_do.value, base.units[1].minimum_do.value);
}

TEST(Study, QualifiedChangesGoToTheUnitsTheyName) {
  Folder f;
  write_river(f);
  f.file("MILL.dat", reach_deck("MILL ALONE", 4, 10, {"CBOD", "DO"}));
  const study_fixture::Loaded l = load(f, {"JULY.dat", "RIVER.net"});
  ASSERT_TRUE(l.ok) << finding_lines(l.check.findings) << l.check.error;
  EXPECT_EQ(names_of(l.study), (std::vector<std::string>{"JULY", "RIVER/MAIN", "RIVER/MILL"}));
  struct Case {
    std::vector<ParameterChange> given;
    std::vector<std::vector<std::string>> codes;  // per unit: code=value
    const char* error;
  };
  const Case cases[] = {
      {{{"COXY", 10}}, {{"COXY=10"}, {"COXY=10"}, {"COXY=10"}}, ""},
      // The most particular last, whatever the order given.
      {{{"COXY@MILL", 30}, {"COXY@river", 20}, {"COXY", 10}},
       {{"COXY=10"}, {"COXY=10", "COXY=20"}, {"COXY=10", "COXY=20", "COXY=30"}},
       ""},
      {{{"TEMP@JULY", 2}}, {{"TEMP=2"}, {}, {}}, ""},
      {{{"COXY@OTTER", 10}}, {}, "the study has no deck or reach named OTTER (in COXY@OTTER)"},
      {{{"BOGUS@MILL", 10}}, {}, "BOGUS"},
      {{{"COXY@", 10}}, {}, "the study has no deck or reach named  (in COXY@)"},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<ParameterChange>> split;
    std::string error;
    const bool ok = l.study.split_changes(c.given, split, error);
    EXPECT_EQ(ok, *c.error == 0) << error;
    if (!ok) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    std::vector<std::vector<std::string>> codes;
    for (const auto& unit : split) {
      codes.emplace_back();
      for (const ParameterChange& p : unit) codes.back().push_back(p.code + "=" + std::to_string(static_cast<int>(p.value)));
    }
    EXPECT_EQ(codes, c.codes);
  }
  // A deck named like a reach of another member: its qualifier is ambiguous.
  const study_fixture::Loaded both = load(f, {"MILL.dat", "RIVER.net"});
  ASSERT_TRUE(both.ok) << finding_lines(both.check.findings) << both.check.error;
  std::vector<std::vector<ParameterChange>> split;
  std::string error;
  EXPECT_FALSE(both.study.split_changes({{"COXY@MILL", 10}}, split, error));
  EXPECT_EQ(error, "MILL names both a deck and a reach of the study (in COXY@MILL)");
}

TEST(Study, TheGateChecksEveryMemberAndRefusesWhatCannotBeAStudy) {
  Folder f;
  write_river(f, 12);
  // Miles that differ between the surveys: a warning at the second deck's network card.
  const study_fixture::Loaded differ = load(f, {"JULY.dat", "sept.dat"});
  ASSERT_TRUE(differ.ok) << differ.check.error;
  ASSERT_EQ(differ.check.warnings().size(), 1u) << finding_lines(differ.check.findings);
  const Finding w = differ.check.warnings()[0];
  EXPECT_EQ(w.file, (f.path / "sept.dat").string());
  EXPECT_EQ(w.line, 2);
  EXPECT_EQ(w.message, "the reach miles 0 to 12 of sept differ from those of JULY (0 to 10): the decks of a study "
                       "should describe one river");

  // An error in the second member stops the study, with the findings of both.
  f.file("bad.dat", reach_deck("BAD", 10, 50, {"CBOD", "DO"}, {{"DO", "LOAD             4.5       x.0       1.0\n"}}));
  const study_fixture::Loaded bad = load(f, {"JULY.dat", "bad.dat"});
  EXPECT_FALSE(bad.ok);
  ASSERT_FALSE(bad.check.errors().empty());
  EXPECT_EQ(bad.check.errors()[0].file, (f.path / "bad.dat").string());
  EXPECT_EQ(bad.study.size(), 0);
  // And in the first: the members checked after it keep its findings.
  const study_fixture::Loaded bad_first = load(f, {"bad.dat", "JULY.dat"});
  EXPECT_FALSE(bad_first.ok);
  ASSERT_FALSE(bad_first.check.errors().empty()) << finding_lines(bad_first.check.findings);
  EXPECT_EQ(bad_first.check.errors()[0].file, (f.path / "bad.dat").string());

  f.file("sub/july.dat", "");
  fs::create_directories(f.path / "sub");
  f.file("sub/july.dat", reach_deck("JULY", 10, 50, {"CBOD", "DO"}));
  EXPECT_NE(load(f, {"JULY.dat", "sub/july.dat"}).check.error.find("two inputs are named july"), std::string::npos);
  EXPECT_EQ(load(f, {"JULY.dat", "none.dat"}).check.error, "cannot read the deck " + (f.path / "none.dat").string());

  // A network where the analysis takes one deck keeps the refusal of before.
  AnalysisInputs one;
  one.deck_path = (f.path / "RIVER.net").string();
  EXPECT_NE(check_analysis_inputs(one).error.find("the analyses take one deck, not a network of reaches"),
            std::string::npos);
  // A relative path with no folder to take it in is not read from the current directory.
  AnalysisInputs relative;
  relative.deck_path = "JULY.dat";
  relative.more_paths = {"sept.dat"};
  EXPECT_NE(check_analysis_inputs(relative).error.find("is a relative path"), std::string::npos);
}

}  // namespace
}  // namespace halveron::engine
