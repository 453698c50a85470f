// The uncertainty analysis on the generated 999-section deck with every parameter of the
// sensitivity table varied, as a user types the command (no --jobs: one thread per core):
// 10,000 Latin hypercube runs written to the statistics and samples tables by `halveron
// uncertainty` (wall time, goal at most 0.76 s on 15 cores), the default against an explicit
// `--jobs` of the core count (goal: the same time), the scaling of the engine's analysis of 300
// runs from one thread to the default (goal at least 0.8 of linear), and the peak memory of
// 100,000 runs (goal at most 1 GiB).
//
// HALVERON_BENCH_RUNS_MEMORY overrides the 100,000 runs of the memory figure (for a quick look).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "deck_generator.h"
#include "every_code_distributions.h"
#include "engine/analysis/uncertainty_analysis.h"
#include "model/sensitivity_codes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
namespace engine = halveron::engine;

struct BenchDirectory {
  fs::path path;
  BenchDirectory() {
    char name[] = "/tmp/halveron_bench_unc_XXXXXX";
    path = mkdtemp(name);
    std::ofstream(path / "river.dat", std::ios::binary) << halveron::bench::generate_deck().deck;
    std::ofstream(path / "river.unc", std::ios::binary) << halveron::bench::every_code_distributions();
  }
  ~BenchDirectory() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const fs::path& directory() {
  static const BenchDirectory top;
  return top.path;
}

int cores() { return engine::core_count(); }  // what no --jobs means

using halveron::bench::ChildRun;
using halveron::bench::run_child;

// The command as a user types it, again over its own tables; `jobs` > 0 adds --jobs.
std::vector<std::string> uncertainty_args(std::size_t runs, int jobs = 0) {
  const fs::path& d = directory();
  std::vector<std::string> args = {HALVERON_BINARY, "uncertainty", (d / "river.dat").string(), "--spec",
                                   (d / "river.unc").string(), "--runs", std::to_string(runs), "--csv",
                                   (d / "stats.csv").string(), "--samples", (d / "samples.csv").string(),
                                   "--force"};
  if (jobs > 0) args.insert(args.end(), {"--jobs", std::to_string(jobs)});
  return args;
}

double load_average() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

void BM_TenThousandLatinHypercubeRuns(benchmark::State& state) {
  ChildRun r;
  for (auto _ : state) {
    r = run_child(uncertainty_args(10000));
    if (!r.ok) state.SkipWithError("halveron uncertainty failed");
  }
  state.counters["cores"] = cores();
  state.counters["load"] = load_average();
  state.counters["wall_s"] = r.seconds;  // goal: at most 0.76 on 15 cores
  // On a machine shared with other work the wall time overstates; the CPU time spread over
  // the cores is what an idle machine of this kind would take.
  state.counters["cpu_s"] = r.cpu_seconds;
  state.counters["cpu_per_core_s"] = r.cpu_seconds / cores();
  state.counters["cpu_per_run_ms"] = 1e3 * r.cpu_seconds / 10000;
  state.counters["peak_MiB"] = static_cast<double>(r.peak_kib) / 1024.0;
  state.counters["csv_MB"] = static_cast<double>(fs::file_size(directory() / "stats.csv")) / 1e6;
}
BENCHMARK(BM_TenThousandLatinHypercubeRuns)->Unit(benchmark::kSecond)->Iterations(1);

// The command without --jobs against the same with --jobs of the core count, alternating.
void BM_DefaultAgainstExplicitJobs(benchmark::State& state) {
  double by_default = 0, explicit_jobs = 0;
  for (auto _ : state) {
    for (int jobs : {0, cores()}) {
      const ChildRun r = run_child(uncertainty_args(2000, jobs));
      if (!r.ok) state.SkipWithError("halveron uncertainty failed");
      (jobs == 0 ? by_default : explicit_jobs) += r.seconds;
    }
  }
  state.counters["load"] = load_average();
  state.counters["default_s"] = by_default / static_cast<double>(state.iterations());
  state.counters["explicit_s"] = explicit_jobs / static_cast<double>(state.iterations());
  state.counters["ratio"] = by_default / explicit_jobs;  // goal: 1
}
BENCHMARK(BM_DefaultAgainstExplicitJobs)->Unit(benchmark::kSecond)->Iterations(3);

double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds_of = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
  return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}

// The same analysis on one thread and with the default jobs, alternating, in one process. The wall
// time ratio is the scaling; on a machine busy with other work it understates, so the CPU
// time ratio is given beside it: how much work the threads add to the single thread's.
void BM_ScalingInJobs(benchmark::State& state) {
  std::string error;
  const auto deck = engine::Deck::read(directory() / "river.dat", error);
  std::vector<std::string> problems;
  const auto distributions = engine::read_distributions(directory() / "river.unc", problems);
  if (!deck || !distributions) {
    state.SkipWithError("no deck or distributions");
    return;
  }
  engine::UncertaintyRequest request;
  request.distributions = *distributions;
  request.runs = 20 * static_cast<std::size_t>(cores());
  double one = 0, all = 0, cpu_one = 0, cpu_all = 0;
  for (auto _ : state) {
    for (int jobs : {1, 0}) {
      request.jobs = jobs;
      const auto start = Clock::now();
      const double cpu_start = process_cpu_seconds();
      const engine::UncertaintyResult r = engine::analyse_uncertainty(*deck, request);
      (jobs == 1 ? one : all) += std::chrono::duration<double>(Clock::now() - start).count();
      (jobs == 1 ? cpu_one : cpu_all) += process_cpu_seconds() - cpu_start;
      if (!r.ok()) state.SkipWithError("analysis failed");
    }
  }
  state.counters["load"] = load_average();
  state.counters["cpu_ratio"] = cpu_one / cpu_all;
  state.counters["runs"] = static_cast<double>(request.runs);
  state.counters["jobs"] = cores();
  state.counters["speedup"] = one / all;
  state.counters["efficiency"] = one / all / cores();  // goal: at least 0.8
}
BENCHMARK(BM_ScalingInJobs)->Unit(benchmark::kSecond)->Iterations(2);

void BM_PeakMemoryOfManyRuns(benchmark::State& state) {
  const char* override_runs = std::getenv("HALVERON_BENCH_RUNS_MEMORY");
  const std::size_t runs = override_runs != nullptr ? std::strtoul(override_runs, nullptr, 10) : 100000;
  ChildRun r;
  for (auto _ : state) {
    r = run_child(uncertainty_args(runs));
    if (!r.ok) state.SkipWithError("halveron uncertainty failed");
  }
  state.counters["runs"] = static_cast<double>(runs);
  state.counters["load"] = load_average();
  state.counters["wall_s"] = r.seconds;
  state.counters["cpu_s"] = r.cpu_seconds;
  state.counters["peak_MiB"] = static_cast<double>(r.peak_kib) / 1024.0;  // goal: at most 1024
}
BENCHMARK(BM_PeakMemoryOfManyRuns)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
