// Executions of the generated 999-section deck (every group and report section):
// - a whole `halveron run` process with every file on, against a plain program writing as many
//   bytes to the same files (the I/O floor), alternating in one benchmark run;
// - the 169-run sensitivity analysis in one process, against writing its files' bytes once
//   from one thread;
// - model runs without files, the deck read once: one core, then every core;
// - the start-up of the program (`halveron --version`) against a plain program;
// - the peak resident memory of `halveron run`.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "deck_generator.h"
#include "engine/run/execution.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace halveron;

// The generated deck and its parameter file, in two folders (single runs, the analysis), so
// that the 300 MB report of an analysis is never what a single run replaces. Removed at exit.
struct BenchDirectory {
  fs::path path;
  std::string deck_text;
  BenchDirectory() {
    char name[] = "/tmp/halveron_bench_XXXXXX";
    path = mkdtemp(name);
    const auto generated = bench::generate_deck();
    deck_text = generated.deck;
    for (const char* sub : {"single", "analysis", "floor"}) {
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

const BenchDirectory& bench_directory() {
  static const BenchDirectory top;
  return top;
}

// Wall time of a child process; -1 when it did not exit with 0. Its CPU time (user and
// system) is added to `cpu`, which the machine's load inflates less than the wall time.
double child_seconds(const std::vector<std::string>& args, double* cpu = nullptr) {
  const halveron::bench::ChildRun r = halveron::bench::run_child(args);
  if (cpu != nullptr) *cpu += r.cpu_seconds;
  return r.ok ? r.seconds : -1.0;
}

void BM_WholeProcessRun(benchmark::State& state) {
  const fs::path dir = bench_directory().path / "single";
  const std::string deck = (dir / "river.dat").string();
  const std::vector<std::string> run = {HALVERON_BINARY, "run",         deck, "--set", "plotflag=T",
                                        "--profiles",    (dir / "river.csv").string(), "--force"};
  if (child_seconds(run) < 0) state.SkipWithError("the generated deck did not execute normally");
  // The floor writes as many bytes to the same names as the run left.
  std::vector<std::string> floor = {HALVERON_IO_FLOOR, deck, (bench_directory().path / "floor").string()};
  for (const char* name : {"river.out", "river.pb1", "temp.txt", "river.csv"}) {
    floor.push_back(std::string(name) + "=" + std::to_string(fs::file_size(dir / name)));
  }
  double run_total = 0.0, floor_total = 0.0, run_cpu = 0.0, floor_cpu = 0.0;
  for (auto _ : state) {
    run_total += child_seconds(run, &run_cpu);
    floor_total += child_seconds(floor, &floor_cpu);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["run_ms"] = 1e3 * run_total / n;      // goal: at most 8.5
  state.counters["floor_ms"] = 1e3 * floor_total / n;
  state.counters["ratio_to_floor"] = run_total / floor_total;  // goal: at most 2
  state.counters["run_cpu_ms"] = 1e3 * run_cpu / n;
  state.counters["floor_cpu_ms"] = 1e3 * floor_cpu / n;
  state.counters["cpu_ratio_to_floor"] = run_cpu / floor_cpu;
}
BENCHMARK(BM_WholeProcessRun)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The start-up of the program: `halveron --version` against the plain floor program reading
// the deck and writing nothing, alternating; CPU time of each child.
void BM_StartUp(benchmark::State& state) {
  const std::string deck = (bench_directory().path / "single" / "river.dat").string();
  const std::vector<std::string> version = {HALVERON_BINARY, "--version"};
  const std::vector<std::string> floor = {HALVERON_IO_FLOOR, deck, (bench_directory().path / "floor").string()};
  double version_cpu = 0.0, floor_cpu = 0.0;
  for (auto _ : state) {
    if (child_seconds(version, &version_cpu) < 0 || child_seconds(floor, &floor_cpu) < 0) {
      state.SkipWithError("a child did not exit normally");
      break;
    }
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["version_cpu_ms"] = 1e3 * version_cpu / n;
  state.counters["floor_cpu_ms"] = 1e3 * floor_cpu / n;
  state.counters["cpu_ratio"] = version_cpu / floor_cpu;
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writing `files` (name, bytes) into `dir` as new files from one thread.
double write_seconds(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& files) {
  const auto start = Clock::now();
  for (const auto& [name, bytes] : files) {
    const std::string out = (dir / name).string();
    ::unlink(out.c_str());
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    benchmark::DoNotOptimize(put);
    ::close(fd);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SensitivityAnalysis(benchmark::State& state) {
  const fs::path dir = bench_directory().path / "analysis";
  engine::ExecutionRequest rq;
  rq.deck_path = (dir / "river.dat").string();
  rq.sensitivity = true;
  rq.write.plot_files = true;
  rq.jobs = static_cast<int>(state.range(0));
  double analysis_total = 0.0, floor_total = 0.0;
  std::size_t runs = 0, bytes = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const engine::ExecutionResult x = engine::execute(rq);
    analysis_total += std::chrono::duration<double>(Clock::now() - start).count();
    if (!x.normal) state.SkipWithError("the analysis did not end normally");
    runs = x.runs.size();
    state.PauseTiming();
    std::vector<std::pair<std::string, std::string>> files;
    bytes = 0;
    for (const char* name : {"river.out", "river.snt", "river.pb1", "river.ps1", "temp.txt"}) {
      files.emplace_back(name, file_bytes(dir / name));
      bytes += files.back().second.size();
    }
    floor_total += write_seconds(bench_directory().path / "floor", files);
    state.ResumeTiming();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["runs"] = static_cast<double>(runs);
  state.counters["MB_written"] = static_cast<double>(bytes) / 1e6;
  state.counters["analysis_ms"] = 1e3 * analysis_total / n;
  state.counters["floor_ms"] = 1e3 * floor_total / n;
  state.counters["ratio_to_floor"] = analysis_total / floor_total;  // goal: at most 1.5 on 15 cores
}
BENCHMARK(BM_SensitivityAnalysis)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Model runs without any file or report, the deck read once, on `threads` workers.
void BM_ModelRuns(benchmark::State& state) {
  const engine::Deck deck = engine::Deck::from_text(bench_directory().deck_text, "river.dat");
  const int threads = static_cast<int>(state.range(0));
  const int workers = engine::worker_count(threads, std::size_t(-1));  // 0: one per core
  const std::size_t count = 8 * static_cast<std::size_t>(workers);
  const engine::RunOptions options;
  std::size_t made = 0;
  for (auto _ : state) {
    made += engine::run_parallel(
        deck, count, threads, [&](std::size_t) { return options; },
        [](std::size_t, engine::RunResult& r) { benchmark::DoNotOptimize(r.ok); });
  }
  state.counters["workers"] = workers;
  state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kIsRate);
  // Seconds of one run on one worker: linear scaling keeps it at the one-worker figure.
  state.counters["s_per_run_per_worker"] =
      benchmark::Counter(static_cast<double>(made) / workers, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ModelRuns)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Peak resident memory of `halveron ARGS` in KiB, through the small probe program.
long peak_kib(const std::string& args) {
  const std::string command = std::string("'") + HALVERON_PEAK_RSS + "' '" + HALVERON_BINARY + "' " + args;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  long kib = -1;
  if (pipe == nullptr || std::fscanf(pipe, "%ld", &kib) != 1) kib = -1;
  if (pipe != nullptr) ::pclose(pipe);
  return kib;
}

void BM_PeakMemoryOfHalveronRun(benchmark::State& state) {
  const std::string deck = (bench_directory().path / "single" / "river.dat").string();
  long base = 0, analysis = 0, version = 0;
  for (auto _ : state) {
    base = peak_kib("run '" + deck + "' --set plotflag=T");
    analysis = peak_kib("run '" + deck + "' --set sensflag=T --jobs 1");
    version = peak_kib("--version");
  }
  state.counters["version_MiB"] = static_cast<double>(version) / 1024.0;
  state.counters["base_run_MiB"] = static_cast<double>(base) / 1024.0;  // goal: at most 8
  state.counters["analysis_one_job_MiB"] = static_cast<double>(analysis) / 1024.0;
}
BENCHMARK(BM_PeakMemoryOfHalveronRun)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
