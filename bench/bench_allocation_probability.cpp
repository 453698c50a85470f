// The allocation held to a probability on the generated 999-section deck: `halveron allocate`
// with 1,000 Latin hypercube samples of every parameter of the sensitivity table against
// `halveron uncertainty` with 1,000 runs of the same deck and distributions, both as a user
// types them (child processes, no --jobs), alternating in one run. Goal: at most 20 times.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "deck_generator.h"
#include "every_code_distributions.h"
#include "engine/deck/deck_cards.h"
#include "engine/run/model_run.h"
#include "model/sensitivity_codes.h"

namespace {

namespace fs = std::filesystem;
namespace engine = halveron::engine;

struct BenchDirectory {
  fs::path path;
  std::string loads;     // three outfalls of the CBOD group, by label and mile
  std::string standard;  // 0.3 mg/L below the deck's own minimum DO, so that the loads can grow
  BenchDirectory() {
    char name[] = "/tmp/halveron_bench_palloc_XXXXXX";
    path = mkdtemp(name);
    const std::string deck = halveron::bench::generate_deck().deck;
    std::ofstream(path / "river.dat", std::ios::binary) << deck;
    std::ofstream(path / "river.unc", std::ios::binary) << halveron::bench::every_code_distributions();
    const engine::DeckCards cards = engine::DeckCards::parse(deck);
    std::vector<int> outfalls;
    for (int p : cards.of_kind(engine::CardKind::load)) {
      if (cards.card(p).group == "CBOD") outfalls.push_back(p);
    }
    char text[40];
    for (int k : {5, 12, 20}) {
      std::snprintf(text, sizeof text, "%sLOAD@%.3f", loads.empty() ? "" : ",",
                    static_cast<double>(cards.value(outfalls[static_cast<std::size_t>(k)], engine::CardField::mile).value));
      loads += text;
    }
    std::snprintf(text, sizeof text, "%.3f",
                  static_cast<double>(engine::run(engine::Deck::from_text(deck), {}).minimum_do.value) - 0.3);
    standard = text;
  }
  ~BenchDirectory() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const BenchDirectory& directory() {
  static const BenchDirectory top;
  return top;
}

std::vector<std::string> uncertainty_args() {
  const fs::path& d = directory().path;
  return {HALVERON_BINARY, "uncertainty", (d / "river.dat").string(), "--spec", (d / "river.unc").string(), "--runs", "1000"};
}

std::vector<std::string> allocation_args() {
  const BenchDirectory& d = directory();
  return {HALVERON_BINARY, "allocate", (d.path / "river.dat").string(), "--load", d.loads, "--standard", d.standard,
          "--spec", (d.path / "river.unc").string(), "--probability", "0.1", "--runs", "1000"};
}

double load_average() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

void BM_ProbabilisticAllocationAgainstUncertainty(benchmark::State& state) {
  double allocation = 0, uncertainty = 0, allocation_cpu = 0, uncertainty_cpu = 0;
  for (auto _ : state) {
    const halveron::bench::ChildRun a = halveron::bench::run_child(allocation_args());
    const halveron::bench::ChildRun u = halveron::bench::run_child(uncertainty_args());
    if (!a.ok || !u.ok) {
      state.SkipWithError(a.ok ? "halveron uncertainty failed" : "halveron allocate failed");
      return;
    }
    allocation += a.seconds;
    uncertainty += u.seconds;
    allocation_cpu += a.cpu_seconds;
    uncertainty_cpu += u.cpu_seconds;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["load"] = load_average();
  state.counters["allocation_s"] = allocation / n;
  state.counters["uncertainty_s"] = uncertainty / n;
  state.counters["ratio"] = allocation / uncertainty;  // goal: at most 20
  state.counters["cpu_ratio"] = allocation_cpu / uncertainty_cpu;
}
BENCHMARK(BM_ProbabilisticAllocationAgainstUncertainty)->Unit(benchmark::kSecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
