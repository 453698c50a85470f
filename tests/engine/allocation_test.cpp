/*
 * Tests of the search for the largest factor on chosen loads at which the river still meets its
 * dissolved-oxygen standard. The tests call allocate, mostly on the shared deck kReach, and check
 * many of its answers by runs of their own: scaled edits the same deck text by a factor and
 * minimum_do runs it, without going through allocate. The usual proof is a pair of runs, one at
 * the factor, which lands on the standard, and one a tenth of a per cent higher, which breaks it.
 * Later tests cover refusals, the graph, progress and cancelling, the sharing rules and the load
 * table.
 */
#include "engine/analysis/allocation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/deck/deck_cards.h"
#include "engine/two_outfalls.h"
#include "graphics/recording_surface.h"
#include "support/batch_log.h"

namespace halveron::engine {
namespace {

// A request that is valid as it stands: the named loads under one standard over the whole river,
// with rule, groups and factor bounds left at their defaults. Tests change single fields from
// here.
AllocationRequest request(std::vector<std::string> loads, float standard = 5.0f) {
  AllocationRequest q;
  q.loads = std::move(loads);
  q.standards = {whole_river_standard(5, standard)};
  return q;
}

// The reach with the named loads' concentrations, in the given groups, times `factor`.
std::string scaled(const std::string& text, const std::vector<std::string>& loads, double factor,
                   const std::vector<std::string>& groups = {"CBOD", "NH3"}) {
  // Calls can be nested, since the text returned is parsed afresh: scaling one load by 2 and then
  // another by 3 leaves each with its own factor, while a load scaled twice would get about 6.
  DeckCards cards = DeckCards::parse(text);
  for (const std::string& load : loads) {
    for (int p : cards.find_load(load, groups).cards) {
      // A card without a concentration field would leave the load unscaled and the later DO checks
      // meaningless, so it fails here.
      EXPECT_NE(cards.scale_concentration(p, factor).status, EditStatus::no_such_field);
    }
  }
  return cards.text();
}

float minimum_do(const std::string& text) {
  const RunResult r = run(Deck::from_text(text), {});
  // The check does not stop the caller: a failed run is recorded and its minimum is still
  // returned, so a later DO check may fail as well.
  EXPECT_TRUE(r.ok);
  return r.minimum_do.value;
}

TEST(Allocation, OneLoadMeetsTheStandardExactlyAndTheWrittenDeckReproducesIt) {
  const AllocationResult r = allocate(Deck::from_text(kReach), request({"WWTP EAST"}));
  ASSERT_TRUE(r.ok()) << r.message;
  ASSERT_EQ(r.factors.size(), 1u);
  const double f = r.factors[0].factor;
  EXPECT_GT(f, 1.0);
  EXPECT_NEAR(r.binding.do_value, 5.0f, 0.001f);
  // With the check above, this puts the answer on the holding side: 5.0004 passes both, while
  // 4.9996 is near enough for the first and fails here.
  EXPECT_GE(r.binding.do_value, 5.0f);
  EXPECT_GT(r.binding.junction, 1);  // a sag inside the reach, not its downstream end
  EXPECT_NEAR(minimum_do(scaled(kReach, {"WWTP EAST"}, f)), 5.0f, 0.001f);
  // Being near 5.0 does not prove that the factor is the largest; this run does. With f = 2.5 it
  // tries 2.5025, which must already fail.
  EXPECT_LT(minimum_do(scaled(kReach, {"WWTP EAST"}, f * 1.001)), 5.0f);

  // The deck written is the deck allocated: its run is the result's, value for value.
  const RunResult again = run(Deck::from_text(r.deck_text), {});
  EXPECT_EQ(again.profiles.record[5], r.allocated.profiles.record[5]);
  EXPECT_EQ(again.minimum_do.value, r.binding_with_mos.do_value);

  ASSERT_EQ(r.rows.size(), 2u);  // one row per group
  EXPECT_EQ(r.rows[0].group, "CBOD");
  EXPECT_EQ(r.rows[1].group, "NH3");
  EXPECT_NEAR(r.rows[0].conc_allowed, 150.0 * f, 1e-4 * 150.0 * f);
  // Flow times concentration times the constant, about 8090.4. The constant is written as a float
  // and then widened, because the double 5.3936 differs from it by more than EXPECT_DOUBLE_EQ
  // allows.
  EXPECT_DOUBLE_EQ(r.rows[0].load_before, 10.0 * 150.0 * static_cast<double>(5.3936f));  // the model's own constant
  EXPECT_GT(r.runs_made, 4);
  EXPECT_EQ(r.runs_made, r.factors[0].runs + 3);  // the deck as given, the allowed and the allocated deck
}

TEST(Allocation, EqualRuleScalesBothLoadsByOneFactor) {
  const AllocationResult r = allocate(Deck::from_text(kReach), request({"WWTP EAST", "WWTP WEST"}));
  ASSERT_TRUE(r.ok()) << r.message;
  ASSERT_EQ(r.factors.size(), 1u);
  const double f = r.factors[0].factor;
  ASSERT_EQ(r.rows.size(), 4u);
  for (const AllocationRow& row : r.rows) {
    // The loads start from different concentrations, 150 and 100 in CBOD, so it is the ratio that
    // has to agree between the rows and not the allowed value.
    EXPECT_NEAR(row.conc_allowed / row.conc_before, f, 1e-6 * f) << row.load << " " << row.group;
  }
  EXPECT_NEAR(minimum_do(scaled(kReach, {"WWTP EAST", "WWTP WEST"}, f)), 5.0f, 0.001f);
  EXPECT_LT(minimum_do(scaled(kReach, {"WWTP EAST", "WWTP WEST"}, f * 1.001)), 5.0f);
  // Together they take less than either alone.
  const AllocationResult east = allocate(Deck::from_text(kReach), request({"WWTP EAST"}));
  EXPECT_LT(f, east.factors[0].factor);
  EXPECT_GT(r.binding_before.margin(), 0.0f);  // the deck as given has room left
  // With one standard over the whole river, the point with the least room is the point of lowest
  // DO, so both are the same number. Where a standard covers only a stretch they can differ.
  EXPECT_EQ(r.binding_before.do_value, r.before.minimum_do.value);
}

TEST(Allocation, EachRuleScalesTheOwnFactorsUntilTheyHoldTogetherWhateverTheThreads) {
  AllocationRequest q = request({"WWTP EAST", "WWTP WEST"});
  // Under this rule a load is first searched with the others unchanged, which gives own_factor;
  // then one common_fraction is searched that shrinks the own factors together. With own factors 3
  // and 4 and a fraction of 0.5, the written factors are 1.5 and 2.
  q.rule = AllocationRule::each;
  q.jobs = 2;
  const AllocationResult r = allocate(Deck::from_text(kReach), q);
  ASSERT_TRUE(r.ok()) << r.message;
  ASSERT_EQ(r.factors.size(), 2u);
  for (const LoadFactor& f : r.factors) {
    EXPECT_NEAR(minimum_do(scaled(kReach, {f.load}, f.own_factor)), 5.0f, 0.001f) << f.load;
    EXPECT_LT(minimum_do(scaled(kReach, {f.load}, f.own_factor * 1.001)), 5.0f) << f.load;
    EXPECT_TRUE(f.binding.binds) << f.load;
  }
  const double east = r.factors[0].own_factor, west = r.factors[1].own_factor;
  EXPECT_NE(east, west);
  // Each own factor holds with the other load as in the deck: together they break the standard.
  EXPECT_LT(minimum_do(scaled(scaled(kReach, {"WWTP EAST"}, east), {"WWTP WEST"}, west)), 4.9f);

  // The written deck holds it, at the largest common fraction of the own factors.
  EXPECT_LT(r.common_fraction, 1.0);
  // Compared exactly: the factor has to be this very product, not a value searched or rounded on
  // its own.
  for (const LoadFactor& f : r.factors) EXPECT_EQ(f.factor, f.own_factor * r.common_fraction) << f.load;
  const float written = minimum_do(r.deck_text);
  EXPECT_GE(written, 5.0f);
  EXPECT_NEAR(written, 5.0f, 0.001f);
  // Both loads move up together by 0.1 per cent; the fraction is the largest only if this joint
  // step breaks the standard.
  const double above = r.common_fraction * 1.001;
  EXPECT_LT(minimum_do(scaled(scaled(kReach, {"WWTP EAST"}, east * above), {"WWTP WEST"}, west * above)), 5.0f);
  EXPECT_GE(r.binding.margin(), 0.0f);
  EXPECT_TRUE(r.binding.binds);
  for (const AllocationRow& row : r.rows) {
    // Picked by the row's load name, so the order of the rows does not matter here; the factors
    // are taken in the order in which the loads were requested.
    const double f = row.load == "WWTP EAST" ? r.factors[0].factor : r.factors[1].factor;
    EXPECT_NEAR(row.conc_allowed / row.conc_before, f, 1e-6 * f) << row.load << " " << row.group;
  }
  // The deck as given is run once, not once per load, and the last 2 are the allowed and the
  // allocated deck. With 10, 12 and 8 search runs the total is 33.
  EXPECT_EQ(r.runs_made, static_cast<std::size_t>(1 + r.factors[0].runs + r.factors[1].runs + r.combined_runs + 2));

  q.jobs = 1;
  const AllocationResult alone = allocate(Deck::from_text(kReach), q);
  // Exact equality and not nearness: the number of jobs may change how the work is spread, but no
  // bit of the factors and no character of the deck.
  EXPECT_EQ(alone.factors[0].factor, r.factors[0].factor);
  EXPECT_EQ(alone.factors[1].factor, r.factors[1].factor);
  EXPECT_EQ(alone.deck_text, r.deck_text);
}

TEST(Allocation, NoJobsSearchesTheLoadsOnOneThreadPerCore) {
  AllocationRequest q = request({"WWTP EAST", "WWTP WEST"});
  q.rule = AllocationRule::each;
  q.jobs = 1;
  const AllocationResult one = allocate(Deck::from_text(kReach), q);
  q.jobs = 0;
  // Declared after the single-job run and before the next call, so that only the run with jobs = 0
  // falls within its lifetime.
  test_support::BatchLog log;
  const AllocationResult cores = allocate(Deck::from_text(kReach), q);
  test_support::expect_one_thread_per_core(log, 1);
  ASSERT_TRUE(cores.ok()) << cores.message;
  EXPECT_EQ(one.deck_text, cores.deck_text);
}

TEST(Allocation, MarginOfSafetyReducesTheFactorAndTheWrittenDeck) {
  AllocationRequest q = request({"WWTP EAST"});
  q.mos_percent = 20.0;
  const AllocationResult r = allocate(Deck::from_text(kReach), q);
  ASSERT_TRUE(r.ok()) << r.message;
  const LoadFactor& f = r.factors[0];
  // The margin comes off after the search and leaves the allowed factor as found: an allowed 2.5
  // is written as 2.0.
  EXPECT_DOUBLE_EQ(f.factor_with_mos, 0.8 * f.factor);
  for (const AllocationRow& row : r.rows) {
    EXPECT_NEAR(row.conc_with_mos, 0.8 * row.conc_allowed, 1e-5 * row.conc_allowed);
    EXPECT_NEAR(row.load_with_mos, 0.8 * row.load_allowed, 1e-5 * row.load_allowed);
  }
  // binding describes the allowed factors, before the margin, and so still sits on the standard;
  // binding_with_mos describes the written deck and shows the room the margin leaves.
  EXPECT_NEAR(r.binding.margin(), 0.0f, 0.001f);
  EXPECT_GT(r.binding_with_mos.margin(), 0.1f);
  const DeckCards written = DeckCards::parse(r.deck_text);
  // at(0) throws when the load is not found, which fails the test instead of reading from an empty
  // list. CBOD is looked up because rows[0] is the CBOD row.
  const int east = written.find_load("WWTP EAST", {"CBOD"}).cards.at(0);
  EXPECT_EQ(written.value(east, CardField::concentration).value, r.rows[0].conc_with_mos);
}

TEST(Allocation, StandardsOfReachesLeaveOtherJunctionsFree) {
  // A standard only above mile 18: the deeper sag below it does not bind.
  AllocationRequest q = request({"WWTP EAST"});
  // The stretch is given from its upstream to its downstream end, in kilometres: miles 30 and 18
  // become 48.27 and 28.96. The results checked below are in miles.
  q.standards = {{5, 6.0, 30.0f * 1.609f, 18.0f * 1.609f}};
  const AllocationResult r = allocate(Deck::from_text(kReach), q);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_GE(r.binding.mile, 18.0f);
  EXPECT_NEAR(r.binding.do_value, 6.0f, 0.001f);
  // Below the reach, where nothing is required, the DO goes lower still.
  EXPECT_LT(r.allocated.minimum_do.value, r.binding.do_value - 0.005f);
  EXPECT_LT(r.allocated.minimum_do.mile, 18.0f);
  const AllocationResult everywhere = allocate(Deck::from_text(kReach), request({"WWTP EAST"}, 6.0f));
  ASSERT_TRUE(everywhere.ok()) << everywhere.message;
  // The same 6 mg/L over the whole river brings the lower sag back into play, so this factor must
  // be smaller. That shows the larger one comes from the limited stretch.
  EXPECT_LT(everywhere.factors[0].factor, r.factors[0].factor);
}

TEST(Allocation, RequestsThatCannotBeAnswered) {
  // One request that gets no deck. The status tells a wrong request (bad_request) from a sound one
  // whose search finds no crossing (no_answer); only the second kind sets limit, to say at which
  // bound the search ended.
  struct Case {
    std::string name;
    AllocationRequest q;
    AnalysisStatus status;
    std::string message;
    FactorLimit limit = FactorLimit::none;
  };
  // Starts from a valid request and applies one change, so a refusal can be traced to that change
  // alone.
  const auto changed = [](auto change) {
    AllocationRequest q = request({"WWTP EAST"});
    change(q);
    return q;
  };
  const auto bad = AnalysisStatus::bad_request;
  // 'WWTP' is not taken as short for WWTP EAST. A name may carry a river mile after @, and as the
  // east plant's card stands at mile 25, 'WWTP EAST@25' names the same card as the plain name. A
  // standard of 9 fails even at factor 0, since taking the whole load away does not lift the river
  // that far; with a cap of 2 the search ends before the standard breaks.
  const Case cases[] = {
      {"unknown load", request({"WWTP"}), bad, "no load card is labelled 'WWTP'"},
      {"load at no such mile", request({"WWTP EAST@7"}), bad, "load 'WWTP EAST' has no card at river mile 7"},
      {"group not in the deck", changed([](auto& q) { q.groups = {"NBOD"}; }), bad, "group 'NBOD' is not in the deck"},
      {"a group that is not a load", changed([](auto& q) { q.groups = {"CBOD", "DO"}; }), bad,
       "group 'DO' is not an oxygen-demanding load: the groups allocated are CBOD, NBOD and NH3"},
      {"bounds", changed([](auto& q) { q.min_factor = 2.0, q.max_factor = 1.0; }), bad,
       "the minimum factor must be below the maximum factor"},
      {"a factor that overflows", changed([](auto& q) { q.max_factor = 1e40; }), bad,
       "the maximum factor 1e+40 is out of range: the factors lie from 0 to 1e+06"},
      {"a negative factor", changed([](auto& q) { q.min_factor = -1.0; }), bad,
       "the minimum factor -1 is out of range: the factors lie from 0 to 1e+06"},
      {"margin", changed([](auto& q) { q.mos_percent = 100.0; }), bad, "the margin of safety must be 0 to below 100 per cent"},
      {"no standard", changed([](auto& q) { q.standards.clear(); }), bad,
       "no DO standard: give one, or a measured-data file with DO standards"},
      {"a negative standard", request({"WWTP EAST"}, -1.0f), bad,
       "the DO standard -1 mg/L is out of range: a DO standard is above 0 mg/L"},
      {"a negative standard of a reach", changed([](auto& q) { q.standards.push_back({5, -2.0, 30.0, 20.0}); }), bad,
       "the DO standard -2 mg/L is out of range: a DO standard is above 0 mg/L"},
      {"same cards twice", request({"WWTP EAST", "WWTP EAST@25"}), bad,
       "load 'WWTP EAST@25' names a card that another named load names too (line 23)"},
      {"fails at the minimum", request({"WWTP EAST"}, 9.0f), AnalysisStatus::no_answer,
       "WWTP EAST: the standard is not met even at the minimum factor 0: DO", FactorLimit::fails_at_minimum},
      {"holds at the maximum", changed([](auto& q) { q.max_factor = 2.0; }), AnalysisStatus::no_answer,
       "WWTP EAST: the standard is met even at the maximum factor 2 (DO", FactorLimit::holds_at_maximum},
  };
  for (const Case& c : cases) {
    const AllocationResult r = allocate(Deck::from_text(kReach), c.q);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.limit, c.limit) << c.name;
    // Only the start is compared: the messages of the last two cases go on with DO values that the
    // run computes, and these need not be repeated here.
    EXPECT_EQ(r.message.substr(0, c.message.size()), c.message) << c.name;
    EXPECT_TRUE(r.deck_text.empty()) << c.name;
  }
  // Load X is not in this deck either, yet the broken deck is what gets reported: its failure
  // takes precedence over an unknown load.
  const AllocationResult broken = allocate(Deck::from_text("T\n       0.0      10.0       0.0        10\nDATA\n"), request({"X"}));
  EXPECT_EQ(broken.status, AnalysisStatus::deck_fails);
  EXPECT_EQ(broken.message, "line 3: the deck ends inside the DATA group");
}

// The point is "binding" only where the drawn deck meets the standard with equality: with a
// margin of safety it has room left, and says how much.
TEST(Allocation, GraphCallsThePointBindingOnlyWhereTheStandardHoldsWithEquality) {
  for (double mos : {0.0, 20.0}) {
    AllocationRequest q = request({"WWTP EAST"});
    q.mos_percent = mos;
    const AllocationResult r = allocate(Deck::from_text(kReach), q);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.binding_with_mos.binds, mos == 0.0);
    // The surface records the drawing calls, so the captions can be read back as text.
    graphics::RecordingSurface surface(1600, 1000);
    draw_allocation(r, q, surface);
    std::ostringstream texts;
    // A newline ends every text, so a caption below, which carries one too, has to match up to the
    // end of a drawn text.
    for (const graphics::DrawCall& t : surface.of(graphics::DrawOp::draw_text)) texts << t.text << "\n";
    char caption[96];
    const BindingPoint& b = r.binding_with_mos;
    if (mos == 0.0) std::snprintf(caption, sizeof caption, "binding: mile %.2f\n", static_cast<double>(b.mile));
    else std::snprintf(caption, sizeof caption, "closest to the standard: mile %.2f (+%.3f mg/L)\n", static_cast<double>(b.mile), static_cast<double>(b.margin()));
    EXPECT_NE(texts.str().find(caption), std::string::npos) << texts.str();
    // With a margin the word may not occur in any drawn text, so a second label elsewhere on the
    // graph would fail too.
    EXPECT_EQ(texts.str().find("binding") != std::string::npos, mos == 0.0) << texts.str();
    EXPECT_NE(texts.str().find("DO before allocation"), std::string::npos);
  }
}

TEST(Allocation, ProgressCountsTheRunsAndCancelStopsTheSearch) {
  std::atomic<std::size_t> reported{0};
  AllocationRequest q = request({"WWTP EAST"});
  // The largest count seen is kept, so a smaller count reported later does not lower it.
  q.progress.on_progress = [&](std::size_t done, std::size_t) { reported = std::max<std::size_t>(reported, done); };
  const AllocationResult done = allocate(Deck::from_text(kReach), q);
  ASSERT_TRUE(done.ok()) << done.message;
  // The last two runs, of the allowed and the allocated deck, are not reported. With 10 search
  // runs, runs_made is 13 and the highest report 11: the deck as given and the ten.
  EXPECT_EQ(reported.load() + 2, static_cast<std::size_t>(done.runs_made));  // the searches' runs

  std::atomic<bool> cancel{false};
  // The flag is passed by address, so the callback can raise it while the search is under way; it
  // has to outlive the call.
  q.progress.cancel = &cancel;
  q.progress.on_progress = [&](std::size_t done_runs, std::size_t) { if (done_runs >= 3) cancel = true; };
  const AllocationResult stopped = allocate(Deck::from_text(kReach), q);
  EXPECT_EQ(stopped.status, AnalysisStatus::cancelled);
  EXPECT_TRUE(stopped.deck_text.empty());
  EXPECT_LT(stopped.runs_made, done.runs_made);

  // With every load on its own, a cancel during the search for the common fraction.
  AllocationRequest each = request({"WWTP EAST", "WWTP WEST"});
  each.rule = AllocationRule::each;
  // One job keeps the runs in a fixed order, which the exact count at the end relies on.
  each.jobs = 1;
  const AllocationResult whole = allocate(Deck::from_text(kReach), each);
  ASSERT_TRUE(whole.ok()) << whole.message;
  // At least two runs are needed in the common search, so that stopping after its first cuts
  // something off.
  ASSERT_GT(whole.combined_runs, 1);
  // The runs made before the common search begins: the deck as given and both own searches. With
  // 10 and 12 that is 23, so report 24 is the first of the common search and raises the flag.
  const std::size_t own_searches = 1 + static_cast<std::size_t>(whole.factors[0].runs + whole.factors[1].runs);
  // Still true from the search above, which would stop this one too early.
  cancel = false;
  each.progress.cancel = &cancel;
  each.progress.on_progress = [&](std::size_t done_runs, std::size_t) { if (done_runs > own_searches) cancel = true; };
  const AllocationResult late = allocate(Deck::from_text(kReach), each);
  EXPECT_EQ(late.status, AnalysisStatus::cancelled) << late.message;
  // One run past the own searches and no more: the flag is honoured before another run begins.
  EXPECT_EQ(late.runs_made, own_searches + 1);
}


// Two dischargers under the rules that share one effluent quality: the concentration rule
// gives both the same concentration (the factor on their flow-weighted mean), the removal rule
// the same share of their raw concentrations; either way the deck written binds.
TEST(Allocation, ConcentrationAndRemovalRulesShareOneEffluentQuality) {
  AllocationRequest q = request({"WWTP EAST", "WWTP WEST"});
  q.rule = AllocationRule::concentration;
  const AllocationResult c = allocate(Deck::from_text(kReach), q);
  ASSERT_TRUE(c.ok()) << c.message;
  ASSERT_EQ(c.rows.size(), 4u);
  const double f = c.factors[0].factor;
  // Weighted by flow: (1500 + 500) / 15 = 133.3 mg/L. The factor applies to this mean, so at f =
  // 1.2 both plants are allowed 160 mg/L, whatever their cards held before.
  const double mean_cbod = (10.0 * 150.0 + 5.0 * 100.0) / 15.0;
  for (const AllocationRow& row : c.rows) {
    // The rows run load by load, so 0 and 1 are the east plant's CBOD and NH3 and serve as the
    // reference for the west plant's.
    const AllocationRow& first = row.group == "CBOD" ? c.rows[0] : c.rows[1];
    EXPECT_EQ(row.conc_allowed, first.conc_allowed) << row.load << " " << row.group;
  }
  EXPECT_NEAR(c.rows[0].conc_allowed, f * mean_cbod, 1e-5 * f * mean_cbod);
  EXPECT_TRUE(c.binding.binds);
  EXPECT_NEAR(minimum_do(c.deck_text), 5.0f, 0.001f);
  // Not the equal rule's factor: the west plant's CBOD rises toward the east plant's.
  const AllocationResult equal = allocate(Deck::from_text(kReach), request({"WWTP EAST", "WWTP WEST"}));
  EXPECT_NE(f, equal.factors[0].factor);

  q.rule = AllocationRule::removal;
  // The single entry for the east plant serves both groups, while the west plant has one per
  // group; raw[] below lists the four values in row order.
  q.raw = {{"WWTP EAST", "", 300.0}, {"WWTP WEST", "CBOD", 250.0}, {"WWTP WEST", "NH3", 40.0}};
  const AllocationResult r = allocate(Deck::from_text(kReach), q);
  ASSERT_TRUE(r.ok()) << r.message;
  // Under this rule the factor is the share left after treatment, hence between 0 and 1: at 0.4,
  // 60 per cent is removed and the west plant's raw CBOD of 250 becomes 100.
  const double left = r.factors[0].factor;
  EXPECT_GT(left, 0.0);
  EXPECT_LT(left, 1.0);
  const double raw[] = {300.0, 300.0, 250.0, 40.0};  // east CBOD, NH3; west CBOD, NH3
  for (std::size_t k = 0; k < r.rows.size(); ++k) {
    EXPECT_NEAR(r.rows[k].conc_allowed, raw[k] * left, 1e-5 * raw[k]) << r.rows[k].load << " " << r.rows[k].group;
  }
  EXPECT_TRUE(r.binding.binds);
  EXPECT_NEAR(minimum_do(r.deck_text), 5.0f, 0.001f);

  // A raw effluent that meets the standard needs no removal.
  AllocationRequest lax = q;
  // The standard holds at the top of the range here. For the removal rule that is an answer,
  // factor 1, where the equal rule reports no_answer with holds_at_maximum.
  lax.standards = {whole_river_standard(5, 1.0)};
  lax.raw = {{"WWTP EAST", "", 2.0}, {"WWTP WEST", "", 2.0}};
  const AllocationResult none = allocate(Deck::from_text(kReach), lax);
  ASSERT_TRUE(none.ok()) << none.message;
  EXPECT_EQ(none.factors[0].factor, 1.0);
  EXPECT_FALSE(none.binding.binds);
}

TEST(Allocation, RawConcentrationsThatCannotServe) {
  // Returns the message alone, as the refusals are compared word for word. Two loads in two groups
  // need four raw values, so an incomplete list is refused.
  const auto removal = [](std::vector<RawConcentration> raw, AllocationRule rule = AllocationRule::removal) {
    AllocationRequest q = request({"WWTP EAST", "WWTP WEST"});
    q.rule = rule;
    q.raw = std::move(raw);
    return allocate(Deck::from_text(kReach), q).message;
  };
  // The west plant lacks both groups; the message names the first, CBOD.
  EXPECT_EQ(removal({{"WWTP EAST", "", 300.0}}),
            "the removal rule needs the raw concentration of load 'WWTP WEST' in CBOD: give --raw WWTP WEST=MG_L");
  EXPECT_EQ(removal({{"WWTP EAST", "CBOD", 300.0}, {"WWTP WEST", "", 300.0}}),
            "the removal rule needs the raw concentration of load 'WWTP EAST' in NH3: give --raw WWTP EAST=MG_L");
  EXPECT_EQ(removal({{"WWTP EAST", "", 300.0}}, AllocationRule::equal), "raw concentrations are given to the removal rule only");
  // This request and the next two also lack the west plant's values, yet the message is about the
  // entry given: entries are checked before gaps are looked for.
  EXPECT_EQ(removal({{"WWTP", "", 300.0}}), "a raw concentration is given for load 'WWTP', which is not allocated");
  EXPECT_EQ(removal({{"WWTP EAST", "", 0.0}}), "the raw concentration 0 mg/L of load 'WWTP EAST' must be above 0 mg/L");
  EXPECT_EQ(removal({{"WWTP EAST", "DO", 9.0}}), "a raw concentration of load 'WWTP EAST' is given in DO, which is not allocated");
}

// The load table adds up: per group the allocated loads with the margin taken off, every load
// left as it is and the margin make the capacity, the total load of the group at the allowed
// factors; an implicit margin is named by its probability and takes no load.
TEST(Allocation, LoadTableSharesAddUpToTheCapacity) {
  for (const bool implicit : {false, true}) {
    AllocationRequest q = request({"WWTP EAST"});
    q.mos_percent = implicit ? 0.0 : 15.0;
    if (implicit) {
      std::vector<std::string> errors;
      const auto d = parse_distributions("COXY uniform -20 20\n", "t.unc", errors);
      ASSERT_TRUE(d);
      q.probability = ProbabilityCriterion{*d, "t.unc", 0.1, UncertaintyMethod::lhs, 40};
    }
    const AllocationResult r = allocate(Deck::from_text(kReach), q);
    ASSERT_TRUE(r.ok()) << r.message;
    const LoadTable& t = r.load_table;
    ASSERT_EQ(t.groups.size(), 2u);
    for (std::size_t g = 0; g < 2; ++g) {
      const GroupLoadTable& table = t.groups[g];
      const AllocationRow& east = r.rows[g];
      ASSERT_EQ(table.group, east.group);
      // Totals by share: wla for the allocated loads, la for the loads left as they are, mos for
      // the remaining share, the margin.
      double sum = 0.0, wla = 0.0, la = 0.0, mos = 0.0;
      for (const LoadTableRow& row : table.rows) {
        sum += row.lb_day;
        (row.share == LoadShare::wasteload ? wla : row.share == LoadShare::load ? la : mos) += row.lb_day;
        EXPECT_NEAR(row.kg_day(), row.lb_day * 0.45359237, 1e-9 * row.lb_day);
      }
      EXPECT_NEAR(sum, table.capacity_lb_day, 1e-9 * table.capacity_lb_day) << table.group;
      // The allocated share is listed with the margin already off: an allowed 10000 lb a day at 15
      // per cent gives 8500 here and 1500 in the margin row.
      EXPECT_NEAR(wla, east.load_with_mos, 1e-9 * wla);
      // The head and the west plant as the deck has them, the east plant at its allowed load.
      const double head = 100.0 * (g == 0 ? 2.0 : 0.1) * 5.3936f, west = 5.0 * (g == 0 ? 100.0 : 15.0) * 5.3936f;
      EXPECT_NEAR(la, head + west, 1e-4 * la) << table.group;
      EXPECT_NEAR(table.capacity_lb_day, head + west + east.load_allowed, 1e-4 * table.capacity_lb_day);
      // The margin row closes the table even when it takes no load, so back() finds it in both
      // passes.
      const LoadTableRow& margin = table.rows.back();
      EXPECT_EQ(margin.share, LoadShare::margin);
      EXPECT_EQ(margin.source, implicit ? "implicit, probability 0.1" : "explicit 15.0 %");
      if (implicit) {
        EXPECT_EQ(mos, 0.0);
        EXPECT_TRUE(std::isfinite(t.standard_error));
      } else {
        EXPECT_NEAR(mos, 0.15 * east.load_allowed, 1e-4 * east.load_allowed);
      }
    }
  }
}

}  // namespace
}  // namespace halveron::engine
