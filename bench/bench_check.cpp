// The check of the generated 999-section deck with its 21-set parameter file, against one
// model run of the same deck from memory (the report kept in memory, no file written): a
// check must cost well under the run it saves.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "deck_generator.h"
#include "engine/check/deck_check.h"
#include "engine/run/model_run.h"

namespace {

using Clock = std::chrono::steady_clock;

const halveron::bench::GeneratedDeck& generated() {
  static const auto deck = halveron::bench::generate_deck();
  return deck;
}

halveron::engine::CheckInput input() {
  return {{"deck", generated().deck}, {}, halveron::engine::CheckedText{"sen", generated().sensitivity}};
}

void BM_Check(benchmark::State& state) {
  const auto in = input();
  for (auto _ : state) benchmark::DoNotOptimize(halveron::engine::check_deck(in));
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond);

// Check and run alternate in one loop, so the ratio is taken under the same machine load.
void BM_CheckAgainstRun(benchmark::State& state) {
  const auto in = input();
  const auto deck = halveron::engine::Deck::from_text(generated().deck, "deck");
  double check_s = 0, run_s = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(halveron::engine::check_deck(in));
    const auto t1 = Clock::now();
    const auto result = halveron::engine::run(deck, {});
    const auto t2 = Clock::now();
    if (!result.ok) state.SkipWithError("the generated deck did not run");
    check_s += std::chrono::duration<double>(t1 - t0).count();
    run_s += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["check_ms"] = 1000.0 * check_s / static_cast<double>(state.iterations());
  state.counters["run_ms"] = 1000.0 * run_s / static_cast<double>(state.iterations());
  state.counters["check_per_run"] = check_s / run_s;  // goal: at most 0.5
}
BENCHMARK(BM_CheckAgainstRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
