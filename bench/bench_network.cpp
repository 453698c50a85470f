// A network of 20 reaches of 999 sections (the generated deck): 19 tributaries joining one
// main stem, run in memory as the analyses run it.
// - one core: the network's run against 20 single runs of its reaches' decks, each alone
//   (goal: at most 1.1), and against 20 runs of one deck (cache-warm: the same deck each time);
// - every core: the network's speed-up against the most the tree allows on this machine, the
//   19 tributaries at once and then the main stem (goal: at least 0.6).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "deck_generator.h"
#include "engine/network/network.h"
#include "engine/network/network_run.h"
#include "engine/run/worker_pool.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace halveron;

constexpr int kReaches = 20;

struct BenchNetwork {
  fs::path folder;
  engine::Network network;
  engine::Deck deck = engine::Deck::from_text("");
  BenchNetwork() {
    char name[] = "/tmp/halveron_bench_network_XXXXXX";
    folder = mkdtemp(name);
    const std::string text = bench::generate_deck().deck;
    deck = engine::Deck::from_text(text, (folder / "r0.dat").string());
    std::string net;
    char line[64];
    for (int k = 0; k < kReaches; ++k) {
      std::snprintf(line, sizeof line, "r%d.dat", k);
      std::ofstream(folder / line, std::ios::binary) << text;
      std::snprintf(line, sizeof line, "REACH R%d r%d.dat\n", k, k);
      net += line;
      if (k == 0) continue;
      std::snprintf(line, sizeof line, "JOIN R%d INTO R0 AT %d\n", k, 5 * k);
      net += line;
    }
    std::ofstream(folder / "river.net") << net;
    std::vector<engine::Finding> findings;
    std::string error;
    if (!engine::Network::load((folder / "river.net").string(), network, findings, error)) std::abort();
  }
  ~BenchNetwork() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

const BenchNetwork& bench_network() {
  static const BenchNetwork top;
  return top;
}

double network_seconds(int jobs) {
  const auto start = Clock::now();
  const auto runs = engine::run_network_once(bench_network().network, [](int) { return engine::RunOptions{}; }, jobs);
  for (const auto& r : runs)
    if (!r.ok) std::abort();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double single_runs_seconds() {
  const auto start = Clock::now();
  for (int k = 0; k < kReaches; ++k)
    if (!engine::run(bench_network().deck, {}).ok) std::abort();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each reach's deck as the network holds it, run alone without its tributaries' inflows, the
// 20 results kept as the network's run keeps them (their profiles are 3.3 MB of new memory).
double reach_runs_seconds() {
  const auto start = Clock::now();
  std::vector<engine::RunResult> kept(kReaches);
  for (int k = 0; k < kReaches; ++k) {
    kept[static_cast<std::size_t>(k)] = engine::run(bench_network().network.reach(k).deck, {});
    if (!kept[static_cast<std::size_t>(k)].ok) std::abort();
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_NetworkOneCore(benchmark::State& state) {
  double network = 0, single = 0, reaches = 0;
  // The first batch of an iteration was measured about 12 % slower whichever it was, so the
  // order alternates: every batch comes first as often as the others.
  bool network_first = true;
  for (auto _ : state) {
    if (network_first) network += network_seconds(1);
    reaches += reach_runs_seconds();
    single += single_runs_seconds();
    if (!network_first) network += network_seconds(1);
    network_first = !network_first;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["network_ms"] = 1e3 * network / n;
  state.counters["reach_runs_ms"] = 1e3 * reaches / n;
  state.counters["single_runs_ms"] = 1e3 * single / n;
  state.counters["ratio"] = network / reaches;  // goal: at most 1.1
  state.counters["ratio_one_deck"] = network / single;
}
BENCHMARK(BM_NetworkOneCore)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

void BM_NetworkEveryCore(benchmark::State& state) {
  const int cores = engine::core_count();
  double one = 0, every = 0;
  for (auto _ : state) {
    one += network_seconds(1);
    every += network_seconds(0);
  }
  // The tributaries in ceil(19 / cores) rounds, then the main stem alone.
  const double allowed = kReaches / (std::ceil((kReaches - 1.0) / cores) + 1.0);
  state.counters["cores"] = cores;
  state.counters["one_core_ms"] = 1e3 * one / static_cast<double>(state.iterations());
  state.counters["every_core_ms"] = 1e3 * every / static_cast<double>(state.iterations());
  state.counters["speed_up"] = one / every;
  state.counters["tree_allows"] = allowed;
  state.counters["of_allowed"] = one / every / allowed;  // goal: at least 0.6
}
BENCHMARK(BM_NetworkEveryCore)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
