// The four-entry exponential report line written through the record library and by a
// hand-written snprintf formatter; prints their time ratio and the library's heap
// allocations per line after warm-up.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "records/record.h"

namespace {

long allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using halveron::records::Value;

struct Entry {
  int number;
  float mile;
  float value;
};

// Rows of four entries with values spread over many magnitudes and both signs.
std::vector<std::array<Entry, 4>> sample_rows() {
  std::vector<std::array<Entry, 4>> rows;
  float value = 1.234567e-6f;
  for (int r = 0; r < 64; ++r) {
    std::array<Entry, 4> row{};
    for (int c = 0; c < 4; ++c) {
      value *= -3.7f;
      if (value > 1e7f || value < -1e7f) value = 2.5e-6f;
      row[c] = {r + 1 + 64 * c, 0.37f * static_cast<float>(r + 64 * c), value};
    }
    rows.push_back(row);
  }
  return rows;
}

void library_line(const std::array<Entry, 4>& row, std::string& out) {
  static const auto& L = halveron::records::layout(
      "(4X,I3,4X,F6.2,4X,1P,E10.3,4X,I3,4X,0P,F6.2,4X,1P,E10.3,4X,I3,4X,0P,F6.2,4X,1P,E10.3,4X,I3,4X,0P,F6.2,4X,"
      "1P,E10.3)");
  const std::array<Value, 12> values = {row[0].number, row[0].mile, row[0].value, row[1].number,
                                        row[1].mile,   row[1].value, row[2].number, row[2].mile,
                                        row[2].value,  row[3].number, row[3].mile,  row[3].value};
  halveron::records::write(L, values, out);
}

void handwritten_line(const std::array<Entry, 4>& row, std::string& out) {
  char line[160];
  int n = std::snprintf(line, sizeof line,
                        "    %3d    %6.2f    %10.3E    %3d    %6.2f    %10.3E    %3d    %6.2f    %10.3E    %3d    "
                        "%6.2f    %10.3E\n",
                        row[0].number, row[0].mile, row[0].value, row[1].number, row[1].mile, row[1].value,
                        row[2].number, row[2].mile, row[2].value, row[3].number, row[3].mile, row[3].value);
  out.append(line, static_cast<std::size_t>(n));
}

template <void (*Format)(const std::array<Entry, 4>&, std::string&)>
void run(benchmark::State& state) {
  const auto rows = sample_rows();
  std::string out;
  out.reserve(4096);
  for (const auto& row : rows) Format(row, out);  // warm-up: compile the layout, size the buffer
  std::size_t i = 0;
  long before = allocations;
  for (auto _ : state) {
    out.clear();
    Format(rows[i++ & 63], out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocs_per_line"] =
      static_cast<double>(allocations - before) / static_cast<double>(state.iterations());
}

void BM_ReportLineLibrary(benchmark::State& state) { run<library_line>(state); }
void BM_ReportLineHandwritten(benchmark::State& state) { run<handwritten_line>(state); }
BENCHMARK(BM_ReportLineLibrary);
BENCHMARK(BM_ReportLineHandwritten);

// A cached layout found again by its text; the lookup must not allocate.
void BM_LayoutLookup(benchmark::State& state) {
  const std::string text = "(5X,'JUNCTION ',I3,' AT RIVER MILE ',F7.2,' IS FIXED AT ',1P,E11.4,' (MG/L)')";
  halveron::records::layout(text);
  long before = allocations;
  for (auto _ : state) benchmark::DoNotOptimize(&halveron::records::layout(text));
  state.counters["allocs_per_lookup"] =
      static_cast<double>(allocations - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LayoutLookup);

// Collects the time per iteration of every run to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      if (run.iterations > 0) times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

// Both formatters must produce the same text, or the comparison means nothing.
bool same_output() {
  std::string a, b;
  for (const auto& row : sample_rows()) {
    library_line(row, a);
    handwritten_line(row, b);
  }
  return a == b;
}

}  // namespace

int main(int argc, char** argv) {
  if (!same_output()) {
    std::fprintf(stderr, "library and hand-written lines differ\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double library = reporter.times["BM_ReportLineLibrary"];
  double handwritten = reporter.times["BM_ReportLineHandwritten"];
  if (library > 0 && handwritten > 0)
    std::printf("ratio library / hand-written: %.2f (goal at most 1.5)\n", library / handwritten);
  benchmark::Shutdown();
  return 0;
}
