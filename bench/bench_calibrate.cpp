// Calibration of four codes (CBOD decay, SOD, NBOD decay, temperature) on the example deck
// against the example survey, by the local fit and by the global search with its polish, on
// every core. Goals: under 1 s local, under 10 s global on a 15-core machine. The counters
// give the model runs a fit used and its time against its goal. The same four codes fitted
// to the summer and the autumn survey as one study, against the two surveys fitted alone.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/analysis/calibration.h"
#include "fit/solver_backend.h"

namespace {

namespace fs = std::filesystem;
using halveron::engine::FitMethod;

const fs::path kExamples = fs::path(HALVERON_SOURCE_DIR) / "examples";

struct Inputs {
  halveron::engine::Deck deck = halveron::engine::Deck::from_text("");
  halveron::graphics::MeasuredData data;
  explicit Inputs(const char* deck_file = "cobb_river.dat", const char* survey = "cobb_river_survey.ovl") {
    halveron::engine::use_fit_backend(&halveron::fit::solver_backend());
    std::string error;
    deck = *halveron::engine::Deck::read(kExamples / deck_file, error);
    halveron::graphics::ObsSource source;
    source.overlay_file = (kExamples / survey).string();
    int nerror = 0;
    halveron::graphics::read_observations(data, source, nerror);
  }
};

halveron::engine::CalibrationRequest four_codes(FitMethod method, int jobs) {
  halveron::engine::CalibrationRequest request;
  for (const char* code : {"COXY", "SEDI", "NOXY", "TEMP"}) {
    halveron::engine::FitParameter f;
    halveron::engine::default_range(code, f);
    request.parameters.push_back(f);
  }
  request.method = method;
  request.jobs = jobs;
  return request;
}

void calibrate(benchmark::State& state, FitMethod method, double goal_seconds) {
  static const Inputs in;
  const halveron::engine::CalibrationRequest request = four_codes(method, static_cast<int>(state.range(0)));
  std::size_t runs = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const halveron::engine::CalibrationResult r = halveron::engine::calibrate(in.deck, in.data, request);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!r.ok()) state.SkipWithError(r.message.c_str());
    runs = r.runs_made;
  }
  state.counters["model_runs"] = static_cast<double>(runs);
  state.counters["of_goal"] = seconds / static_cast<double>(state.iterations()) / goal_seconds;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The two surveys as one study; `of_alone` is its time over that of the two fitted alone,
// measured in the same iterations.
void BM_CalibrateTwoSurveys(benchmark::State& state) {
  static const Inputs summer, autumn("cobb_river_autumn.dat", "cobb_river_autumn_survey.ovl");
  const halveron::engine::CalibrationRequest request = four_codes(FitMethod::local, static_cast<int>(state.range(0)));
  const std::vector<halveron::engine::CalibrationMember> members = {
      {"SUMMER", &summer.deck, nullptr, {&summer.data}}, {"AUTUMN", &autumn.deck, nullptr, {&autumn.data}}};
  double joint = 0.0, alone = 0.0;
  std::size_t runs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const halveron::engine::CalibrationResult r = halveron::engine::calibrate(members, request);
    joint += seconds_since(start);
    start = std::chrono::steady_clock::now();
    const bool single = halveron::engine::calibrate(summer.deck, summer.data, request).ok() &&
                        halveron::engine::calibrate(autumn.deck, autumn.data, request).ok();
    alone += seconds_since(start);
    if (!r.ok() || !single) state.SkipWithError("a calibration failed");
    runs = r.runs_made;
  }
  state.counters["model_runs"] = static_cast<double>(runs);
  state.counters["of_alone"] = joint / alone;
}

void BM_CalibrateLocal(benchmark::State& state) { calibrate(state, FitMethod::local, 1.0); }
void BM_CalibrateGlobal(benchmark::State& state) { calibrate(state, FitMethod::global, 10.0); }

// 0: one job per core; 1: every model run one after the other.
BENCHMARK(BM_CalibrateLocal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CalibrateGlobal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CalibrateTwoSurveys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
