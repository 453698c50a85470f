#include "engine/analysis/allocation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/deck/deck_cards.h"
#include "graphics/recording_surface.h"

namespace halveron::engine {
namespace {

// A free-flowing reach of 30 miles with two outfalls upstream of a sag near mile 15.
const std::string kReach =
    "SIMPLE REACH: TWO OUTFALLS\n"
    "       0.0      30.0       0.0        30\n"
    "DATA\n"
    "DEPTH F          1\n    1           0.0       2.0\n"
    "WIDTH C          1\n    1           0.0      60.0\n"
    "TEMP             1\n    1           0.0      25.0\n"
    "CDECAY           1\n    1           0.0       0.3\n"
    "NDECAY           1\n    1           0.0       0.2\n"
    "C-REAER          3\n"
    "STOP\n"
    "FLOW\n"
    "HEAD          30.0     100.0\n"
    "WWTP EAST     25.0      10.0\n"
    "WWTP WEST     20.0       5.0\n"
    "STOP\n"
    "CBOD\n"
    "HEAD          30.0     100.0       2.0\n"
    "WWTP EAST     25.0      10.0     150.0\n"
    "WWTP WEST     20.0       5.0     100.0\n"
    "STOP\n"
    "NH3\n"
    "HEAD          30.0     100.0       0.1\n"
    "WWTP EAST     25.0      10.0      20.0\n"
    "WWTP WEST     20.0       5.0      15.0\n"
    "STOP\n"
    "DO\n"
    "HEAD          30.0     100.0       8.0\n"
    "WWTP EAST     25.0      10.0       2.0\n"
    "WWTP WEST     20.0       5.0       2.0\n"
    "STOP\n"
    "HALT\n";

AllocationRequest request(std::vector<std::string> loads, float standard = 5.0f) {
  AllocationRequest q;
  q.loads = std::move(loads);
  q.standard.everywhere = standard;
  return q;
}

// The reach with the named loads' concentrations, in the given groups, times `factor`.
std::string scaled(const std::string& text, const std::vector<std::string>& loads, double factor,
                   const std::vector<std::string>& groups = {"CBOD", "NH3"}) {
  DeckCards cards = DeckCards::parse(text);
  for (const std::string& load : loads) {
    for (int p : cards.find_load(load, groups).cards) {
      EXPECT_NE(cards.scale_concentration(p, factor).status, EditStatus::no_such_field);
    }
  }
  return cards.text();
}

float minimum_do(const std::string& text) {
  const RunResult r = run(Deck::from_text(text), {});
  EXPECT_TRUE(r.ok);
  return r.minimum_do.value;
}

TEST(Allocation, OneLoadMeetsTheStandardExactlyAndTheWrittenDeckReproducesIt) {
  const AllocationResult r = allocate(Deck::from_text(kReach), request({"WWTP EAST"}));
  ASSERT_EQ(r.status, AllocationStatus::ok) << r.error;
  ASSERT_EQ(r.factors.size(), 1u);
  const double f = r.factors[0].factor;
  EXPECT_GT(f, 1.0);
  EXPECT_NEAR(r.binding.do_value, 5.0f, 0.001f);
  EXPECT_GE(r.binding.do_value, 5.0f);
  EXPECT_GT(r.binding.junction, 1);  // a sag inside the reach, not its downstream end
  EXPECT_NEAR(minimum_do(scaled(kReach, {"WWTP EAST"}, f)), 5.0f, 0.001f);
  EXPECT_LT(minimum_do(scaled(kReach, {"WWTP EAST"}, f * 1.001)), 5.0f);

  // The deck written is the deck allocated: its run is the result's, value for value.
  const RunResult again = run(Deck::from_text(r.deck_text), {});
  EXPECT_EQ(again.profiles.record[5], r.allocated.profiles.record[5]);
  EXPECT_EQ(again.minimum_do.value, r.binding_with_mos.do_value);

  ASSERT_EQ(r.rows.size(), 2u);  // one row per group
  EXPECT_EQ(r.rows[0].group, "CBOD");
  EXPECT_EQ(r.rows[1].group, "NH3");
  EXPECT_NEAR(r.rows[0].conc_allowed, 150.0 * f, 1e-4 * 150.0 * f);
  EXPECT_DOUBLE_EQ(r.rows[0].load_before, 10.0 * 150.0 * static_cast<double>(5.3936f));  // the model's own constant
  EXPECT_GT(r.model_runs, 4);
  EXPECT_EQ(r.model_runs, r.factors[0].runs + 3);  // the deck as given, the allowed and the allocated deck
}

TEST(Allocation, EqualRuleScalesBothLoadsByOneFactor) {
  const AllocationResult r = allocate(Deck::from_text(kReach), request({"WWTP EAST", "WWTP WEST"}));
  ASSERT_EQ(r.status, AllocationStatus::ok) << r.error;
  ASSERT_EQ(r.factors.size(), 1u);
  const double f = r.factors[0].factor;
  ASSERT_EQ(r.rows.size(), 4u);
  for (const AllocationRow& row : r.rows) {
    EXPECT_NEAR(row.conc_allowed / row.conc_before, f, 1e-6 * f) << row.load << " " << row.group;
  }
  EXPECT_NEAR(minimum_do(scaled(kReach, {"WWTP EAST", "WWTP WEST"}, f)), 5.0f, 0.001f);
  EXPECT_LT(minimum_do(scaled(kReach, {"WWTP EAST", "WWTP WEST"}, f * 1.001)), 5.0f);
  // Together they take less than either alone.
  const AllocationResult east = allocate(Deck::from_text(kReach), request({"WWTP EAST"}));
  EXPECT_LT(f, east.factors[0].factor);
  EXPECT_GT(r.binding_before.margin(), 0.0f);  // the deck as given has room left
  EXPECT_EQ(r.binding_before.do_value, r.before.minimum_do.value);
}

TEST(Allocation, EachRuleFindsEveryLoadsOwnFactorWhateverTheThreads) {
  AllocationRequest q = request({"WWTP EAST", "WWTP WEST"});
  q.rule = AllocationRule::each;
  q.jobs = 2;
  const AllocationResult r = allocate(Deck::from_text(kReach), q);
  ASSERT_EQ(r.status, AllocationStatus::ok) << r.error;
  ASSERT_EQ(r.factors.size(), 2u);
  for (const LoadFactor& f : r.factors) {
    EXPECT_NEAR(minimum_do(scaled(kReach, {f.load}, f.factor)), 5.0f, 0.001f) << f.load;
    EXPECT_LT(minimum_do(scaled(kReach, {f.load}, f.factor * 1.001)), 5.0f) << f.load;
  }
  EXPECT_NE(r.factors[0].factor, r.factors[1].factor);
  // Each holds with the other load as it was, so together they break the standard.
  EXPECT_LT(r.binding.margin(), -0.1f);

  q.jobs = 1;
  const AllocationResult alone = allocate(Deck::from_text(kReach), q);
  EXPECT_EQ(alone.factors[0].factor, r.factors[0].factor);
  EXPECT_EQ(alone.factors[1].factor, r.factors[1].factor);
  EXPECT_EQ(alone.deck_text, r.deck_text);
}

TEST(Allocation, MarginOfSafetyReducesTheFactorAndTheWrittenDeck) {
  AllocationRequest q = request({"WWTP EAST"});
  q.mos_percent = 20.0;
  const AllocationResult r = allocate(Deck::from_text(kReach), q);
  ASSERT_EQ(r.status, AllocationStatus::ok) << r.error;
  const LoadFactor& f = r.factors[0];
  EXPECT_DOUBLE_EQ(f.factor_with_mos, 0.8 * f.factor);
  for (const AllocationRow& row : r.rows) {
    EXPECT_NEAR(row.conc_with_mos, 0.8 * row.conc_allowed, 1e-5 * row.conc_allowed);
    EXPECT_NEAR(row.load_with_mos, 0.8 * row.load_allowed, 1e-5 * row.load_allowed);
  }
  EXPECT_NEAR(r.binding.margin(), 0.0f, 0.001f);
  EXPECT_GT(r.binding_with_mos.margin(), 0.1f);
  const DeckCards written = DeckCards::parse(r.deck_text);
  const int east = written.find_load("WWTP EAST", {"CBOD"}).cards.at(0);
  EXPECT_EQ(written.value(east, CardField::concentration).value, r.rows[0].conc_with_mos);
}

TEST(Allocation, StandardsOfReachesLeaveOtherJunctionsFree) {
  // A standard only above mile 18: the deeper sag below it does not bind.
  auto measured = std::make_shared<graphics::MeasuredData>();
  measured->n_standards = 1;
  measured->std_record[1] = 5;
  measured->std_value[1] = 6.0f;
  measured->std_km_upper[1] = 30.0f * 1.609f;
  measured->std_km_lower[1] = 18.0f * 1.609f;
  AllocationRequest q = request({"WWTP EAST"});
  q.standard.everywhere.reset();
  q.standard.measured = measured;
  const AllocationResult r = allocate(Deck::from_text(kReach), q);
  ASSERT_EQ(r.status, AllocationStatus::ok) << r.error;
  EXPECT_GE(r.binding.mile, 18.0f);
  EXPECT_NEAR(r.binding.do_value, 6.0f, 0.001f);
  // Below the reach, where nothing is required, the DO goes lower still.
  EXPECT_LT(r.allocated.minimum_do.value, r.binding.do_value - 0.005f);
  EXPECT_LT(r.allocated.minimum_do.mile, 18.0f);
  const AllocationResult everywhere = allocate(Deck::from_text(kReach), request({"WWTP EAST"}, 6.0f));
  ASSERT_EQ(everywhere.status, AllocationStatus::ok) << everywhere.error;
  EXPECT_LT(everywhere.factors[0].factor, r.factors[0].factor);
}

TEST(Allocation, RequestsThatCannotBeAnswered) {
  struct Case {
    std::string name;
    AllocationRequest q;
    AllocationStatus status;
    std::string error;
  };
  AllocationRequest bounds = request({"WWTP EAST"});
  bounds.min_factor = 2.0;
  bounds.max_factor = 1.0;
  AllocationRequest mos = request({"WWTP EAST"});
  mos.mos_percent = 100.0;
  AllocationRequest groups = request({"WWTP EAST"});
  groups.groups = {"NBOD"};
  AllocationRequest none = request({"WWTP EAST"});
  none.standard.everywhere.reset();
  AllocationRequest narrow = request({"WWTP EAST"});
  narrow.max_factor = 2.0;
  AllocationRequest twice = request({"WWTP EAST", "WWTP EAST@25"});
  const Case cases[] = {
      {"unknown load", request({"WWTP"}), AllocationStatus::bad_request, "no load card is labelled 'WWTP'"},
      {"load at no such mile", request({"WWTP EAST@7"}), AllocationStatus::bad_request,
       "load 'WWTP EAST' has no card at river mile 7"},
      {"group not in the deck", groups, AllocationStatus::bad_request, "group 'NBOD' is not in the deck"},
      {"bounds", bounds, AllocationStatus::bad_request, "the minimum factor must be below the maximum factor"},
      {"margin", mos, AllocationStatus::bad_request, "the margin of safety must be 0 to below 100 per cent"},
      {"no standard", none, AllocationStatus::bad_request,
       "no DO standard: give one, or a measured-data file with DO standards"},
      {"same cards twice", twice, AllocationStatus::bad_request,
       "load 'WWTP EAST@25' names a card that another named load names too (line 23)"},
      {"fails at the minimum", request({"WWTP EAST"}, 9.0f), AllocationStatus::fails_at_minimum,
       "WWTP EAST: the standard is not met even at the minimum factor 0: DO"},
      {"holds at the maximum", narrow, AllocationStatus::holds_at_maximum,
       "WWTP EAST: the standard is met even at the maximum factor 2 (DO"},
  };
  for (const Case& c : cases) {
    const AllocationResult r = allocate(Deck::from_text(kReach), c.q);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << c.name;
    EXPECT_TRUE(r.deck_text.empty()) << c.name;
  }
  const AllocationResult broken = allocate(Deck::from_text("T\n       0.0      10.0       0.0        10\nDATA\n"), request({"X"}));
  EXPECT_EQ(broken.status, AllocationStatus::deck_fails);
  EXPECT_EQ(broken.error, "line 3: the deck ends inside the DATA group");
}

TEST(Allocation, GraphMarksTheBindingPoint) {
  const AllocationResult r = allocate(Deck::from_text(kReach), request({"WWTP EAST"}));
  ASSERT_EQ(r.status, AllocationStatus::ok) << r.error;
  graphics::RecordingSurface surface(1600, 1000);
  AllocationRequest q = request({"WWTP EAST"});
  draw_allocation(r, q.standard, surface);
  char mile[16];
  std::snprintf(mile, sizeof mile, "%.2f", static_cast<double>(r.binding.mile));
  const graphics::DrawCall* caption = surface.find_text(std::string("binding: mile ") + mile);
  ASSERT_NE(caption, nullptr);
  std::ostringstream texts;
  for (const graphics::DrawCall& t : surface.of(graphics::DrawOp::draw_text)) texts << t.text << "\n";
  EXPECT_NE(texts.str().find("DO before allocation"), std::string::npos);
}

TEST(Allocation, ProgressCountsTheRunsAndCancelStopsTheSearch) {
  std::atomic<std::size_t> reported{0};
  AllocationRequest q = request({"WWTP EAST"});
  q.progress.on_progress = [&](std::size_t done, std::size_t) { reported = std::max<std::size_t>(reported, done); };
  const AllocationResult done = allocate(Deck::from_text(kReach), q);
  ASSERT_EQ(done.status, AllocationStatus::ok) << done.error;
  EXPECT_EQ(reported.load() + 2, static_cast<std::size_t>(done.model_runs));  // the searches' runs

  std::atomic<bool> cancel{false};
  q.progress.cancel = &cancel;
  q.progress.on_progress = [&](std::size_t done_runs, std::size_t) { if (done_runs >= 3) cancel = true; };
  const AllocationResult stopped = allocate(Deck::from_text(kReach), q);
  EXPECT_EQ(stopped.status, AllocationStatus::cancelled);
  EXPECT_TRUE(stopped.deck_text.empty());
  EXPECT_LT(stopped.model_runs, done.model_runs);
}

}  // namespace
}  // namespace halveron::engine
