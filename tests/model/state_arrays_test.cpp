// The state's arrays: every run starts from a fresh set whatever the state held before, and
// the table's record of which steps write an array matches what a run does.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../../bench/deck_generator.h"
#include "model/model_state.h"
#include "model/run.h"
#include "model/run_driver.h"
#include "model/sensitivity_codes.h"
#include "model/state_arrays.h"
#include "records/record.h"

namespace halveron::model {
namespace {

std::string example_deck() {
  std::ifstream in(std::string(HALVERON_SOURCE_DIR) + "/examples/cobb_river.dat", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Outcome {
  int nerror = -1;
  std::string report;
  std::string window;
};

// One run of `deck` on `s`, prepared as the execute command prepares a base run.
Outcome run_on(ModelState& s, const std::string& deck) {
  s.modelled.fill(false);
  s.sens_run = 0;
  set_neutral_factors(s.sens_factor);
  records::StringLines lines(deck);
  Report report;
  report.open_in_memory();
  CollectingSink window;
  Run run;
  run.deck = &lines;
  run.report = &report;
  run.window = &window;
  run.datafile = "river.dat";
  run.clock = [] { return LocalTime{2026, 1, 2, 3, 4}; };
  Outcome out;
  run_steady_state(s, run, out.nerror);
  out.report = report.text();
  out.window = window.text();
  return out;
}

bool same_arrays(const ModelState& a, const ModelState& b) {
  return std::memcmp(static_cast<const StateArrays*>(&a), static_cast<const StateArrays*>(&b), sizeof(StateArrays)) == 0;
}

TEST(StateArrays, ARunEqualsARunInAFreshStateWhateverTheStateHeld) {
  const std::string deck = example_deck();
  ASSERT_FALSE(deck.empty());
  auto fresh = std::make_unique<ModelState>();
  const Outcome expected = run_on(*fresh, deck);
  ASSERT_EQ(expected.nerror, 0) << expected.window;

  // What a state can hold before the run: the leftovers of a run of a larger deck, which
  // writes every array well beyond this deck's junctions, or any bytes at all.
  auto after_other_deck = std::make_unique<ModelState>();
  ASSERT_EQ(run_on(*after_other_deck, bench::generate_deck().deck).nerror, 0);
  auto garbage = std::make_unique<ModelState>();
  std::memset(static_cast<void*>(static_cast<StateArrays*>(garbage.get())), 0x5a, sizeof(StateArrays));

  for (ModelState* s : {after_other_deck.get(), garbage.get()}) {
    const Outcome got = run_on(*s, deck);
    EXPECT_EQ(got.nerror, 0);
    EXPECT_EQ(got.report, expected.report);
    EXPECT_EQ(got.window, expected.window);
    EXPECT_TRUE(same_arrays(*s, *fresh)) << "an array kept a value of what the state held before";
  }
}

// The deck up to the end of its FLOW group, then HALT: the state a constituent group starts from.
std::string up_to_flows(const std::string& deck) {
  const std::size_t flow = deck.find("\nFLOW");
  const std::size_t stop = deck.find("\nSTOP", flow);
  return deck.substr(0, deck.find('\n', stop + 1) + 1) + "HALT\n";
}

TEST(StateArrays, ArraysNotMarkedAsWrittenByGroupsAreLeftAsTheFlowsLeftThem) {
  for (const std::string& deck : {example_deck(), bench::generate_deck(60).deck}) {
    auto flows_only = std::make_unique<ModelState>();
    auto all_groups = std::make_unique<ModelState>();
    ASSERT_EQ(run_on(*flows_only, up_to_flows(deck)).nerror, 0);
    ASSERT_EQ(run_on(*all_groups, deck).nerror, 0);
    int changed = 0;
    for (const StateArray& a : kStateArrays) {
      const RealArray& before = (*flows_only).*a.array;
      const RealArray& after = (*all_groups).*a.array;
      const bool same = std::memcmp(before.data(), after.data(), sizeof(RealArray)) == 0;
      if (a.written_by & kGroup) {
        changed += same ? 0 : 1;
      } else {
        EXPECT_TRUE(same) << a.field << " is changed by a group but not marked as written by one";
      }
    }
    EXPECT_GT(changed, 15) << "the groups of the deck did not run";
  }
}

}  // namespace
}  // namespace halveron::model
