/*
 * Runs one example deck through the engine in memory and checks the outcome three ways: against
 * the behaviour the deck should show, against exact refusal messages, and against other runs of
 * the same deck. Each test reads or builds its own deck, turns parameter changes into run options
 * and looks at the returned result. The batch tests first or afterwards repeat every run alone and
 * compare with exact equality, so a result may depend on its deck and options but not on threads
 * or on the runs beside it.
 */
#include "engine/run/model_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace halveron::engine {
namespace {

const std::filesystem::path kExample = std::filesystem::path(HALVERON_SOURCE_DIR) / "examples" / "cobb_river.dat";

RunOptions changed(std::vector<ParameterChange> changes) {
  RunOptions o;
  o.changes = std::move(changes);
  return o;
}

Deck example() {
  std::string error;
  auto deck = Deck::read(kExample, error);
  EXPECT_TRUE(deck.has_value()) << error;
  return *deck;
}

TEST(ModelRun, ExampleRunsCleanWithEveryProfile) {
  const RunResult r = run(example(), {});
  ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0].text);
  EXPECT_EQ(r.profiles.points, 61);
  EXPECT_TRUE(r.modelled[5]);
  // The sag below the outfalls, as the example's description gives it.
  EXPECT_GT(r.minimum_do.value, 4.0f);
  EXPECT_LT(r.minimum_do.value, 5.5f);
  // Exact equality holds because the reported minimum must be the stored DO value of record 5 at
  // the junction it names, not one recomputed or rounded.
  EXPECT_EQ(r.profiles.value(5, r.minimum_do.junction), r.minimum_do.value);
  EXPECT_TRUE(r.report.empty());
}

TEST(ModelRun, ChangesActLikeTheSensitivitySlots) {
  const Deck deck = example();
  const RunResult base = run(deck, {});
  const RunResult faster = run(deck, changed({{"COXY", 50.0f}}));
  const RunResult warmer = run(deck, changed({{"TEMP", 2.0f}, {"SEDI", 20.0f}}));
  ASSERT_TRUE(faster.ok && warmer.ok);
  EXPECT_LT(faster.minimum_do.value, base.minimum_do.value);
  EXPECT_LT(warmer.minimum_do.value, base.minimum_do.value);
  // TEMP is an amount added to the temperature in record 1, while COXY and SEDI are percentages; a
  // TEMP of 2 read as a percentage would fail here.
  EXPECT_EQ(warmer.profiles.value(1, 10), base.profiles.value(1, 10) + 2.0f);
}

TEST(ModelRun, UnknownCodesValuesAndChangesBeyondABoundAreRefused) {
  struct Case {
    std::vector<ParameterChange> changes;
    ChangeFault fault;
    std::string message;
  };
  // Two cases put an acceptable change first, so a check that looked only at the first entry would
  // fail. Codes are case sensitive: COXY passes and coxy does not.
  const Case cases[] = {
      {{{"COXY", 1.0f}, {"coxy", 1.0f}}, ChangeFault::unknown_code, "unknown parameter code 'coxy'"},
      {{{"XXXXXXXX", 1.0f}}, ChangeFault::unknown_code, "unknown parameter code 'XXXXXXXX'"},
      {{{"SEDI", std::numeric_limits<float>::quiet_NaN()}}, ChangeFault::not_a_number, "the value of SEDI is not a number"},
      {{{"TEMP", 1.0f}, {"COXY", -250.0f}}, ChangeFault::beyond_bound,
       "COXY -250 %: a change of COXY must be above -100 % (CBOD decay rates (CDECAY cards) must stay positive)"},
      {{{"DEPTH", -100.0f}}, ChangeFault::beyond_bound,
       "DEPTH -100 %: a change of DEPTH must be above -100 % (channel depths computed from the flows must stay positive)"},
      {{{"NONPCBOD", -101.0f}}, ChangeFault::beyond_bound,
       "NONPCBOD -101 %: a change of NONPCBOD must be at least -100 % (nonpoint CBOD loads (NONPCBOD cards) cannot be negative)"},
  };
  const Deck deck = example();
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(check_changes(c.changes, error), c.fault);
    EXPECT_EQ(error, c.message);
    // The run itself refuses the same changes before reading a card.
    const RunResult r = run(deck, changed(c.changes));
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].text, " ***** PARAMETER CHANGE REFUSED: " + c.message);
  }
  std::string error;
  // Values on the accepted side of the limits: NONPCBOD may reach -100 because its bound is
  // inclusive, REAER passes at -99, and TEMP at -150 shows that the percentage limit does not
  // apply to it.
  EXPECT_EQ(check_changes({{"TEMP", -150.0f}, {"REAER", -99.0f}, {"NONPCBOD", -100.0f}}, error), ChangeFault::none);
}

TEST(ModelRun, AFailedRunCarriesItsMessageAndLine) {
  const Deck deck = Deck::from_text("TITLE\n    0.0      10.0       0.0        10\nDATA\nBOGUS          1\n");
  const RunResult r = run(deck, {});
  EXPECT_FALSE(r.ok);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_GT(r.messages[0].line, 0);
  // A failed run leaves the profiles with zero points, so callers must look at ok before reading
  // them.
  EXPECT_EQ(r.profiles.points, 0);
}

TEST(ModelRun, ManyRunsInThreadsEqualTheSameRunsOneByOne) {
  const Deck deck = example();
  std::vector<RunOptions> options;
  for (int k = 0; k < 24; ++k) {
    // COXY goes from -40 to 75 in steps of 5 and TEMP from 0 to 2.3, so the runs differ and a
    // result stored in the wrong slot shows up.
    options.push_back(changed({{"COXY", -40.0f + 5.0f * static_cast<float>(k)}, {"TEMP", 0.1f * static_cast<float>(k)}}));
  }
  // DEPTH at -100 is refused by the change check. The failure sits inside the batch so that slot 8
  // can show that later runs are unaffected.
  options[7].changes = {{"SATD", -100.0f}, {"DEPTH", -100.0f}};  // zero depth: this run fails
  const std::vector<RunResult> parallel = run_many(deck, options, 8);
  ASSERT_EQ(parallel.size(), options.size());
  // Results are matched by index: parallel[k] must belong to options[k] whatever order the workers
  // finish in.
  for (std::size_t k = 0; k < options.size(); ++k) {
    const RunResult alone = run(deck, options[k]);
    EXPECT_EQ(parallel[k].ok, alone.ok) << k;
    EXPECT_EQ(parallel[k].window_lines, alone.window_lines) << k;
    for (int r = 0; r <= kRecords; ++r) EXPECT_EQ(parallel[k].profiles.record[r], alone.profiles.record[r]) << k;
  }
  EXPECT_FALSE(parallel[7].ok);
  EXPECT_TRUE(parallel[8].ok);
}

// The kept worker threads serve batches from several threads at once, and a batch started from
// inside another batch's consumer; every batch gives what its runs give one by one.
TEST(ModelRun, ConcurrentAndNestedBatchesGiveTheRunsOneByOne) {
  const Deck deck = example();
  std::vector<RunOptions> options;
  for (int k = 0; k < 6; ++k) options.push_back(changed({{"COXY", -30.0f + 12.0f * static_cast<float>(k)}}));
  options[2].changes = {{"SATD", -100.0f}, {"DEPTH", -100.0f}};  // fails; its worker goes on
  std::vector<RunResult> alone;
  for (const RunOptions& o : options) alone.push_back(run(deck, o));
  // Compares success, window lines and the DO record only, and gives a bool so that the caller
  // threads can count matches.
  auto same = [&](const std::vector<RunResult>& got) {
    if (got.size() != alone.size()) return false;
    for (std::size_t k = 0; k < got.size(); ++k) {
      if (got[k].ok != alone[k].ok || got[k].window_lines != alone[k].window_lines ||
          got[k].profiles.record[5] != alone[k].profiles.record[5]) {
        return false;
      }
    }
    return true;
  };
  std::atomic<int> concurrent_same{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < 3; ++c) {
    callers.emplace_back([&] {
      for (int round = 0; round < 4; ++round) concurrent_same += same(run_many(deck, options, 4)) ? 1 : 0;
    });
  }
  // Sized before the batch starts, so each consumer call assigns its own element and the vector
  // never reallocates under another call.
  std::vector<std::vector<RunResult>> nested(options.size());
  const std::size_t made = run_parallel(
      deck, options.size(), 3, [&](std::size_t i) { return options[i]; },
      [&](std::size_t i, RunResult&) { nested[i] = run_many(deck, options, 3); });
  for (std::thread& t : callers) t.join();
  // The count includes the run at index 2, which fails: a failed run is still made and still
  // handed to the consumer.
  EXPECT_EQ(made, options.size());
  // Three callers times four rounds gives 12 matching batches; the joins above must come first, or
  // the count could still be growing.
  EXPECT_EQ(concurrent_same.load(), 12);
  for (std::size_t i = 0; i < nested.size(); ++i) EXPECT_TRUE(same(nested[i])) << i;
}

TEST(ModelRun, ReportInMemoryIsStampedAndRepeatable) {
  const Deck deck = example();
  RunOptions o;
  o.report = true;
  // A fixed clock gives a known stamp and keeps the second report identical; the real time could
  // change between the two runs.
  o.clock = [] { return model::LocalTime{2026, 12, 22, 9, 30}; };
  const RunResult r = run(deck, o);
  ASSERT_TRUE(r.ok);
  EXPECT_NE(r.report.find("Output produced at 09:30 on 12/22/2026"), std::string::npos);
  EXPECT_NE(r.report.find("SUMMARY"), std::string::npos);
  const RunResult again = run(deck, o);
  EXPECT_EQ(again.report, r.report);
}

}  // namespace
}  // namespace halveron::engine
