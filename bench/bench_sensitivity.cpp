// The Sobol analysis of the generated 999-section deck with every parameter of the
// sensitivity table: `halveron sensitivity --method sobol --runs 4096` as an engineer types it
// (a child process, 4096 x 23 = 94,208 runs on a thread per core, bootstrap and CSV included)
// against the same number of model runs made in this process on the same threads, each with
// the 21 changes a point of the analysis sets. Goal: at most 1.2 times.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "deck_generator.h"
#include "every_code_distributions.h"
#include "engine/run/model_run.h"
#include "model/sensitivity_codes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
namespace engine = halveron::engine;

constexpr std::size_t kSamples = 4096;

std::vector<std::string> all_codes() {
  std::vector<std::string> codes;
  for (const auto& c : halveron::model::kSensitivityCodes) {
    if (halveron::model::find_sensitivity_code(c.code) != nullptr) codes.emplace_back(c.code);
  }
  return codes;
}

struct BenchDirectory {
  fs::path path;
  BenchDirectory() {
    char name[] = "/tmp/halveron_bench_gsa_XXXXXX";
    path = mkdtemp(name);
    std::ofstream(path / "river.dat", std::ios::binary) << halveron::bench::generate_deck().deck;
    std::ofstream(path / "river.unc", std::ios::binary) << halveron::bench::every_code_distributions();
  }
  ~BenchDirectory() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

int cores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// The runs alone: the analysis' number of runs of the deck, each with every code changed.
double in_process_seconds(const engine::Deck& deck, std::size_t runs) {
  const std::vector<std::string> codes = all_codes();
  std::vector<float> minimum(runs);
  const auto start = Clock::now();
  engine::run_parallel(
      deck, runs, 0,
      [&](std::size_t i) {
        engine::RunOptions o;
        o.switches.listflag = o.switches.rptiflag = o.switches.rptlflag = o.switches.rptfflag = false;
        for (const std::string& code : codes) o.changes.push_back({code, static_cast<float>(i % 7) - 3.0f});
        return o;
      },
      [&](std::size_t i, engine::RunResult& r) { minimum[i] = r.minimum_do.value; });
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SobolAllCodes(benchmark::State& state) {
  const BenchDirectory d;
  std::string error;
  const auto deck = engine::Deck::read(d.path / "river.dat", error);
  if (!deck) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::size_t runs = kSamples * (all_codes().size() + 2);
  const std::vector<std::string> args = {HALVERON_BINARY, "sensitivity", (d.path / "river.dat").string(), "--spec",
                                         (d.path / "river.unc").string(), "--method", "sobol", "--runs",
                                         std::to_string(kSamples), "--csv", (d.path / "indices.csv").string(), "--force"};
  double analysis = 0, yardstick = 0, analysis_cpu = 0;
  for (auto _ : state) {
    const halveron::bench::ChildRun r = halveron::bench::run_child(args);
    if (!r.ok) state.SkipWithError("halveron sensitivity failed");
    analysis += r.seconds;
    analysis_cpu += r.cpu_seconds;
    yardstick += in_process_seconds(*deck, runs);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["runs"] = static_cast<double>(runs);
  state.counters["jobs"] = cores();
  state.counters["analysis_s"] = analysis / n;
  state.counters["analysis_cpu_s"] = analysis_cpu / n;
  state.counters["runs_s"] = yardstick / n;
  state.counters["ratio"] = analysis / yardstick;  // goal: at most 1.2
}
BENCHMARK(BM_SobolAllCodes)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
