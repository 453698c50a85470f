#pragma once
// One model run of a deck held in memory, prepared the way the execute command
// prepares it, and the check that a run which ends without errors leaves no
// infinity or NaN in the model state.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graphics/plot_files.h"
#include "model/model_state.h"
#include "model/numeric_check.h"
#include "model/run.h"
#include "model/run_driver.h"
#include "model/summary.h"

namespace halveron::fuzz {

inline void prepare(model::ModelState& s) {
  s.modelled.fill(false);
  s.sens_run = 0;
  for (int m = 1; m <= 40; ++m) s.sens_factor[m] = 1.0f;
  s.sens_factor[7] = 0.0f;
}

// Aborts, so that the fuzzer keeps the input, when a run without errors left a value
// that is not a number, or an infinity, in any array of the model state: the summary,
// the plot files and the profiles would print it.
inline void check_clean_run(const model::ModelState& s, model::Run& run, int nerror) {
  if (nerror != 0) return;
  const int n = s.n_junctions;
  if (n < 1 || n > model::kCapacity) return;
  for (const auto& a : model::model_arrays()) {
    if (int j = model::first_non_finite(s.*a.array, n)) {
      std::fprintf(stderr, "run without errors left %.*s not finite at junction %d\n",
                   static_cast<int>(a.name.size()), a.name.data(), j);
      std::abort();
    }
  }
  // What the execute command writes after a clean run: the summary and the plot records.
  model::write_summary(s, run);
  std::vector<float> values(static_cast<std::size_t>(n));
  for (int r = 1; r <= graphics::kPlotRecords; ++r) {
    graphics::plot_record(s, r, values);
    for (int i = 1; i <= n; ++i) {
      if (!std::isfinite(values[static_cast<std::size_t>(i - 1)]) || !std::isfinite(s.junction_mile[i] * 1.609f)) {
        std::fprintf(stderr, "plot record %d of a run without errors not finite at point %d\n", r, i);
        std::abort();
      }
    }
  }
}

// The report switches from five bits, so the decimal form and the runs without echoes are
// fuzzed as well as the defaults.
inline model::RunSwitches switches_from(unsigned bits) {
  model::RunSwitches w;
  w.listflag = (bits & 1) == 0;
  w.rptiflag = (bits & 2) == 0;
  w.rptlflag = (bits & 4) == 0;
  w.rptfflag = (bits & 8) == 0;
  w.deciflag = (bits & 16) != 0;
  return w;
}

// Runs the deck text once; `tune` may change the prepared state (a sensitivity run).
template <typename Tune>
int run_deck(const std::string& text, Tune tune, const model::RunSwitches& switches = {}) {
  auto s = std::make_unique<model::ModelState>();
  prepare(*s);
  tune(*s);
  records::StringLines deck(text);
  model::Report report;
  report.open_in_memory();
  model::CollectingSink window;
  model::Run run;
  run.deck = &deck;
  run.report = &report;
  run.window = &window;
  run.datafile = "fuzz.dat";
  run.switches = switches;
  run.clock = [] { return model::LocalTime{2024, 5, 6, 7, 8}; };
  int nerror = 0;
  model::run_steady_state(*s, run, nerror);
  check_clean_run(*s, run, nerror);
  return nerror;
}

}  // namespace halveron::fuzz
