// Allocation over a study: several decks of one river held to the standard at once, and a
// network whose tributary carries an allocated load.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "engine/analysis/allocation.h"
#include "engine/analysis/allocation_sites.h"
#include "engine/deck/deck_cards.h"
#include "engine/network/network.h"
#include "engine/network/network_run.h"
#include "engine/two_outfalls.h"
#include "support/file_text.h"

namespace halveron::engine {
namespace {

namespace fs = std::filesystem;

AllocationRequest request(std::vector<std::string> loads, float standard = 5.0f) {
  AllocationRequest q;
  q.loads = std::move(loads);
  q.standards = {whole_river_standard(5, standard)};
  return q;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
  return text;
}

// The same reach in a cooler season at a higher flow: more room for the loads.
const std::string kWinter = replaced(replaced(kReach, "    1           0.0      25.0\n", "    1           0.0      15.0\n"),
                                     "HEAD          30.0     100.0", "HEAD          30.0     140.0");

AllocationMember member(const std::string& name, const Deck& deck) {
  AllocationMember m;
  m.name = name;
  m.deck = &deck;
  return m;
}

TEST(AllocationStudy, TwoDecksAllowTheSmallerOfTheirOwnFactors) {
  const Deck summer = Deck::from_text(kReach, "summer.dat"), winter = Deck::from_text(kWinter, "winter.dat");
  const AllocationRequest q = request({"WWTP EAST", "WWTP WEST"});
  const AllocationResult alone_summer = allocate(summer, q), alone_winter = allocate(winter, q);
  ASSERT_TRUE(alone_summer.ok() && alone_winter.ok()) << alone_summer.message << alone_winter.message;
  ASSERT_LT(alone_summer.factors[0].factor, alone_winter.factors[0].factor);  // the summer deck binds

  // Either order of the members: the same factor, the same binding deck.
  for (const bool summer_first : {true, false}) {
    std::vector<AllocationMember> study = {member("SUMMER", summer), member("WINTER", winter)};
    if (!summer_first) std::swap(study[0], study[1]);
    const AllocationResult r = allocate(study, q);
    ASSERT_TRUE(r.ok()) << r.message;
    const double f = r.factors[0].factor;
    EXPECT_NEAR(f, alone_summer.factors[0].factor, 2e-4 * f);
    EXPECT_EQ(r.binding.deck, "SUMMER");
    EXPECT_TRUE(r.binding.binds);
    ASSERT_EQ(r.deck_bindings.size(), 2u);
    for (const BindingPoint& b : r.deck_bindings) {
      EXPECT_EQ(b.binds, b.deck == "SUMMER") << b.deck;
      if (b.deck == "WINTER") {
        EXPECT_GT(b.margin(), 0.05f);
      }
    }
    // The loads' rows are per deck, each deck's own flows and concentrations scaled alike.
    ASSERT_EQ(r.rows.size(), 8u);
    EXPECT_EQ(r.rows.front().deck, study[0].name);
    EXPECT_EQ(r.rows.back().deck, study[1].name);
    ASSERT_EQ(r.decks.size(), 2u);
    EXPECT_EQ(r.path, "summer.dat");  // the deck drawn is the one that binds
    EXPECT_EQ(r.load_table.groups.size(), 4u);  // two groups in each deck
  }

  // A label narrowed to one deck leaves the other's cards as they are.
  const AllocationResult one = allocate({member("SUMMER", summer), member("WINTER", winter)}, request({"WWTP EAST@winter"}));
  ASSERT_TRUE(one.ok()) << one.message;
  for (const AllocationRow& row : one.rows) EXPECT_EQ(row.deck, "WINTER");
  EXPECT_EQ(one.binding.deck, "WINTER");
}

TEST(AllocationStudy, LoadsThatAreNotInEveryDeck) {
  const Deck summer = Deck::from_text(kReach), winter = Deck::from_text(replaced(kWinter, "WWTP WEST", "WWTP NEW "));
  const std::vector<AllocationMember> study = {member("SUMMER", summer), member("WINTER", winter)};
  const struct {
    std::string load, message;
  } cases[] = {
      {"WWTP WEST", "deck WINTER: no load card is labelled 'WWTP WEST'"},
      {"WWTP WEST@AUTUMN", "load 'WWTP WEST@AUTUMN': no deck or reach is named AUTUMN"},
      {"WWTP EAST@SUMMER:7", "deck SUMMER: load 'WWTP EAST' has no card at river mile 7"},
  };
  for (const auto& c : cases) {
    const AllocationResult r = allocate(study, request({c.load}));
    EXPECT_EQ(r.status, AnalysisStatus::bad_request) << c.load;
    EXPECT_EQ(r.message, c.message) << c.load;
  }
  EXPECT_TRUE(allocate(study, request({"WWTP WEST@SUMMER:20"})).ok());
}

// A sample's changes reach each deck of a study as the study's qualifiers say: every deck's
// first, then its member's, then its reach's, so the most particular is applied last.
TEST(AllocationStudy, ChangesOfASampleAreSortedForEachDeck) {
  // One network SUMMER of the reaches MILL and COBB.
  const std::vector<UnitName> units = {{"SUMMER", "MILL"}, {"SUMMER", "COBB"}};
  UnitCodes codes;
  std::string error;
  ASSERT_TRUE(split_codes(units, {"COXY@MILL", "COXY", "COXY@summer", "COXY@COBB", "SEDI"}, codes, error)) << error;
  const UnitChanges got = codes.changes({30, 10, 20, 40, 5});
  const std::vector<std::vector<std::pair<std::string, float>>> expected = {
      {{"COXY", 10.0f}, {"SEDI", 5.0f}, {"COXY", 20.0f}, {"COXY", 30.0f}},
      {{"COXY", 10.0f}, {"SEDI", 5.0f}, {"COXY", 20.0f}, {"COXY", 40.0f}}};
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t u = 0; u < got.size(); ++u) {
    ASSERT_EQ(got[u].size(), expected[u].size()) << u;
    for (std::size_t k = 0; k < got[u].size(); ++k) {
      EXPECT_EQ(got[u][k].code, expected[u][k].first) << u << " " << k;
      EXPECT_EQ(got[u][k].value, expected[u][k].second) << u << " " << k;
    }
  }
  // A name of no unit, and one of a member and a reach at once, are refused.
  EXPECT_FALSE(split_codes(units, {"COXY@WINTER"}, codes, error));
  EXPECT_EQ(error, "the study has no deck or reach named WINTER (in COXY@WINTER)");
  EXPECT_FALSE(split_codes({{"MILL", ""}, {"RIVER", "MILL"}}, {"COXY@MILL"}, codes, error));
  EXPECT_EQ(error, "MILL names both a deck and a reach of the study (in COXY@MILL)");
}

struct Folder {
  Folder()
      : path(fs::weakly_canonical(fs::path(testing::TempDir()) /
                                  ("allocation_study_" + std::to_string(::getpid()) + "_" +
                                   testing::UnitTest::GetInstance()->current_test_info()->name()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  fs::path path;
};

// A creek of 10 miles with a creamery's outfall, joining the two-outfall reach at mile 22.
const std::string kCreek =
    "MILL CREEK\n"
    "       0.0      10.0       0.0        10\n"
    "DATA\n"
    "DEPTH F          1\n    1           0.0       1.0\n"
    "WIDTH C          1\n    1           0.0      20.0\n"
    "TEMP             1\n    1           0.0      24.0\n"
    "CDECAY           1\n    1           0.0       0.3\n"
    "NDECAY           1\n    1           0.0       0.2\n"
    "C-REAER          3\n"
    "STOP\n"
    "FLOW\n"
    "HEAD          10.0      20.0\n"
    "CREAMERY       6.0       4.0\n"
    "STOP\n"
    "CBOD\n"
    "HEAD          10.0      20.0       2.0\n"
    "CREAMERY       6.0       4.0     200.0\n"
    "STOP\n"
    "NH3\n"
    "HEAD          10.0      20.0       0.1\n"
    "CREAMERY       6.0       4.0      10.0\n"
    "STOP\n"
    "DO\n"
    "HEAD          10.0      20.0       8.0\n"
    "CREAMERY       6.0       4.0       2.0\n"
    "STOP\n"
    "HALT\n";

// The smallest DO over every reach of the network with the creek's deck as given.
float network_minimum(const Folder& folder, const std::string& creek) {
  test_support::write_file(folder.path / "creek_trial.dat", creek);
  test_support::write_file(folder.path / "trial.net", "REACH MAIN main.dat\nREACH MILL creek_trial.dat\nJOIN MILL INTO MAIN AT 22\n");
  Network n;
  std::vector<Finding> findings;
  std::string error;
  EXPECT_TRUE(Network::load((folder.path / "trial.net").string(), n, findings, error)) << error;
  const std::vector<RunResult> runs = run_network_once(n, [](int) { return RunOptions{}; });
  float lowest = 100.0f;
  for (const RunResult& r : runs) {
    EXPECT_TRUE(r.ok);
    lowest = std::min(lowest, r.minimum_do.value);
  }
  return lowest;
}

TEST(AllocationStudy, ANetworkAllocatesALoadOnATributary) {
  Folder folder;
  test_support::write_file(folder.path / "main.dat", kReach);
  test_support::write_file(folder.path / "creek.dat", kCreek);
  test_support::write_file(folder.path / "river.net", "REACH MAIN main.dat\nREACH MILL creek.dat\nJOIN MILL INTO MAIN AT 22\n");
  Network network;
  std::vector<Finding> findings;
  std::string error;
  ASSERT_TRUE(Network::load((folder.path / "river.net").string(), network, findings, error)) << error;
  AllocationMember river;
  river.network = &network;

  const AllocationResult r = allocate({river}, request({"CREAMERY@MILL"}, 4.5f));
  ASSERT_TRUE(r.ok()) << r.message;
  const double f = r.factors[0].factor;
  EXPECT_TRUE(r.binding.binds);
  EXPECT_NEAR(r.binding.do_value, 4.5f, 0.001f);
  // The creamery at the factor meets the standard in both reaches; a little more does not.
  const auto creek_at = [](double factor) {
    DeckCards cards = DeckCards::parse(kCreek);
    for (int p : cards.find_load("CREAMERY", {"CBOD", "NH3"}).cards) cards.scale_concentration(p, factor);
    return cards.text();
  };
  EXPECT_GE(network_minimum(folder, creek_at(f)), 4.5f - 1e-4f);
  EXPECT_LT(network_minimum(folder, creek_at(f * 1.002)), 4.5f);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0].reach, "MILL");

  // The load table of the network: the creamery's WLA and the loads of both reaches, the
  // tributary's outflow not counted again where it enters the main reach.
  ASSERT_EQ(r.load_table.groups.size(), 2u);
  const GroupLoadTable& cbod = r.load_table.groups[0];
  double sum = 0.0;
  int main_rows = 0;
  for (const LoadTableRow& row : cbod.rows) {
    sum += row.lb_day;
    main_rows += row.reach == "MAIN";
  }
  EXPECT_NEAR(sum, cbod.capacity_lb_day, 1e-9 * sum);
  EXPECT_EQ(main_rows, 3);  // its headwater and two plants
  const double k = static_cast<double>(5.3936f);
  EXPECT_NEAR(cbod.capacity_lb_day, (100.0 * 2.0 + 10.0 * 150.0 + 5.0 * 100.0 + 20.0 * 2.0) * k + r.rows[0].load_allowed,
              1e-4 * cbod.capacity_lb_day);

  for (const auto& [load, message] : {std::pair<std::string, std::string>{"CREAMERY@CEDAR", "load 'CREAMERY@CEDAR': no deck or reach is named CEDAR"},
                                      {"CREAMERY@MAIN", "reach MAIN: no load card is labelled 'CREAMERY'"},
                                      {"HEAD", "load 'HEAD' is in the reaches MAIN, MILL: name one as HEAD@REACH"}}) {
    const AllocationResult bad = allocate({river}, request({load}));
    EXPECT_EQ(bad.status, AnalysisStatus::bad_request) << load;
    EXPECT_EQ(bad.message, message) << load;
  }
}

}  // namespace
}  // namespace halveron::engine
