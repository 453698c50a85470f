// Whole executions of the generated 999-section deck: one run against the floor of reading
// the deck and writing its report, the 168-run sensitivity analysis against single runs,
// and the peak resident memory of `halveron run`.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "deck_generator.h"
#include "shell/execute.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class DiscardingSink : public halveron::model::MessageSink {
 public:
  void line(std::string_view) override {}
};

// The generated deck and its parameter file, once in each of two directories, so that the
// 330 MB report of an analysis is never what a single run has to replace.
// The directory goes when the program ends.
struct BenchDirectory {
  fs::path path;
  BenchDirectory() {
    char name[] = "/tmp/halveron_bench_XXXXXX";
    path = mkdtemp(name);
    const auto generated = halveron::bench::generate_deck();
    for (const char* sub : {"single", "analysis"}) {
      fs::create_directory(path / sub);
      std::ofstream(path / sub / "river.dat", std::ios::binary) << generated.deck;
      std::ofstream(path / sub / "river.sen", std::ios::binary) << generated.sensitivity;
    }
  }
  ~BenchDirectory() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

fs::path bench_directory(bool sensitivity) {
  static const BenchDirectory top;
  return top.path / (sensitivity ? "analysis" : "single");
}

std::unique_ptr<halveron::shell::Application> loaded(bool sensitivity) {
  auto app = std::make_unique<halveron::shell::Application>();
  app->preferences.sensflag = sensitivity;
  app->files.datafile = (bench_directory(sensitivity) / "river.dat").string();
  halveron::shell::NAMEFILES(app->files);
  return app;
}

double execute_seconds(halveron::shell::Application& app) {
  DiscardingSink window;
  halveron::shell::Views views;
  const auto start = Clock::now();
  const bool ok = halveron::shell::XQT(app, window, views);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!ok) std::fprintf(stderr, "the generated deck did not execute normally\n");
  return seconds;
}

// Reading the deck's bytes and writing as many bytes as the report has, one call each.
double floor_seconds(std::size_t report_bytes) {
  const fs::path deck = bench_directory(false) / "river.dat";
  const fs::path out = bench_directory(false) / "floor.out";
  std::vector<char> deck_bytes(fs::file_size(deck));
  const std::vector<char> report(report_bytes, 'x');
  const auto start = Clock::now();
  std::FILE* in = std::fopen(deck.c_str(), "rb");
  const std::size_t got = std::fread(deck_bytes.data(), 1, deck_bytes.size(), in);
  std::fclose(in);
  std::FILE* file = std::fopen(out.c_str(), "wb");
  const std::size_t put = std::fwrite(report.data(), 1, report.size(), file);
  std::fclose(file);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  benchmark::DoNotOptimize(got + put);
  return seconds;
}

void BM_FullRun(benchmark::State& state) {
  auto app = loaded(false);
  double run_total = 0.0;
  double floor_total = 0.0;
  for (auto _ : state) {
    run_total += execute_seconds(*app);
    state.PauseTiming();
    floor_total += floor_seconds(fs::file_size(app->files.outfile));
    state.ResumeTiming();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["report_MB"] = static_cast<double>(fs::file_size(app->files.outfile)) / 1e6;
  state.counters["run_ms"] = 1e3 * run_total / n;
  state.counters["floor_ms"] = 1e3 * floor_total / n;
  state.counters["ratio_to_floor"] = run_total / floor_total;  // goal: at most 3
}
BENCHMARK(BM_FullRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SensitivityAnalysis(benchmark::State& state) {
  auto base = loaded(false);
  auto sensitivity = loaded(true);
  double analysis_total = 0.0;
  double base_total = 0.0;
  constexpr int kBaseRepeats = 10;
  for (auto _ : state) {
    analysis_total += execute_seconds(*sensitivity);
    state.PauseTiming();
    for (int k = 0; k < kBaseRepeats; ++k) base_total += execute_seconds(*base) / kBaseRepeats;
    state.ResumeTiming();
  }
  const auto n = static_cast<double>(state.iterations());
  const double runs = 1 + sensitivity->parameters.nsenrun;
  state.counters["runs"] = runs;
  state.counters["per_run_ms"] = 1e3 * analysis_total / n / runs;
  state.counters["base_run_ms"] = 1e3 * base_total / n;
  state.counters["ratio_to_base_run"] = (analysis_total / runs) / base_total;  // goal: at most 1.1
}
BENCHMARK(BM_SensitivityAnalysis)->Unit(benchmark::kMillisecond)->Iterations(3);

// Peak resident memory of the program itself, measured on a child process.
long child_peak_kib(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

void BM_PeakMemoryOfHalveronRun(benchmark::State& state) {
  const std::string deck = (bench_directory(true) / "river.dat").string();
  long base = 0, analysis = 0;
  for (auto _ : state) {
    base = child_peak_kib({HALVERON_BINARY, "run", deck});
    analysis = child_peak_kib({HALVERON_BINARY, "run", deck, "--set", "sensflag=T"});
  }
  state.counters["base_run_MiB"] = static_cast<double>(base) / 1024.0;
  state.counters["sensitivity_MiB"] = static_cast<double>(analysis) / 1024.0;  // goal: at most 32
}
BENCHMARK(BM_PeakMemoryOfHalveronRun)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
