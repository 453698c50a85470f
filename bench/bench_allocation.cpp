// Wasteload allocation on the generated 999-section deck: the `equal` rule for three outfalls,
// against the goal of 0.2 s, with the model runs it took and the cost of one run beside it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "deck_generator.h"
#include "engine/analysis/allocation.h"
#include "engine/deck/deck_cards.h"

namespace {

namespace engine = halveron::engine;
using Clock = std::chrono::steady_clock;

struct Setup {
  engine::Deck deck = engine::Deck::from_text(halveron::bench::generate_deck().deck);
  engine::AllocationRequest request;
  Setup() {
    // Three outfalls of the CBOD group, named by label and mile; the standard 0.3 mg/L below
    // the deck's own minimum, so that the loads can grow.
    const engine::DeckCards cards = engine::DeckCards::parse(deck.text());
    const std::vector<int> loads = cards.of_kind(engine::CardKind::load);
    std::vector<int> outfalls;
    for (int p : loads) {
      if (cards.card(p).group == "CBOD") outfalls.push_back(p);
    }
    for (int k : {5, 12, 20}) {
      char name[40];
      std::snprintf(name, sizeof name, "LOAD@%.3f",
                    static_cast<double>(cards.value(outfalls[k], engine::CardField::mile).value));
      request.loads.emplace_back(name);
    }
    request.standards = {engine::whole_river_standard(5, engine::run(deck, {}).minimum_do.value - 0.3f)};
  }
};

const Setup& setup() {
  static const Setup s;
  return s;
}

void BM_AllocateEqualThreeLoads(benchmark::State& state) {
  const Setup& s = setup();
  int runs = 0;
  double factor = 0;
  std::int64_t allocations = 0;
  const auto started = Clock::now();
  for (auto _ : state) {
    const engine::AllocationResult r = engine::allocate(s.deck, s.request);
    if (!r.ok()) {
      state.SkipWithError(r.message.c_str());
      return;
    }
    runs = static_cast<int>(r.runs_made);
    factor = r.factors[0].factor;
    ++allocations;
    benchmark::DoNotOptimize(r.deck_text.data());
  }
  const double per_allocation = std::chrono::duration<double>(Clock::now() - started).count() / static_cast<double>(allocations);
  // Single model runs of the same deck in the same session, for the share the search adds.
  engine::Runner runner;
  const auto start = Clock::now();
  constexpr int kSingle = 20;
  for (int k = 0; k < kSingle; ++k) benchmark::DoNotOptimize(runner.run(s.deck, {}).minimum_do.value);
  const double single = std::chrono::duration<double>(Clock::now() - start).count() / kSingle;
  state.counters["model_runs"] = runs;
  state.counters["factor"] = factor;
  state.counters["single_run_ms"] = single * 1e3;
  state.counters["time_vs_runs_x_single"] = per_allocation / (single * runs);
  state.counters["time_vs_goal"] = per_allocation / 0.2;
}
BENCHMARK(BM_AllocateEqualThreeLoads)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
