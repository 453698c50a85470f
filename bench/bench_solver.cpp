// Mass balance build and solve, and the hydraulics stage, on a reach of the full 999 sections.

#include <benchmark/benchmark.h>

#include <memory>

#include "model/flows.h"
#include "model/solver.h"

namespace {

using halveron::model::ModelState;
using halveron::model::Run;

// Builds a reach whose arrays are filled from index 1, with one more junction than channels. The
// hydraulics stage runs once before the state is returned, so a caller can go straight to the mass
// balance.
std::unique_ptr<ModelState> full_reach(Run& run) {
  auto s = std::make_unique<ModelState>();
  s->n_channels = 999;
  s->n_junctions = 1000;
  s->section_length = 0.1f;
  s->section_length_ft = 528.0f;
  for (int k = 1; k <= 40; ++k) s->sens_factor[k] = 1.0f;
  for (int j = 1; j <= s->n_junctions; ++j) {
    // Junction 1 sits at mile 0 and junction 1000 at mile 99.9; the 0.1 mile step has to agree
    // with section_length and its 528 feet.
    s->junction_mile[j] = 0.1f * static_cast<float>(j - 1);
    s->channel_flow[j] = -500.0f;
    s->width_coef_a[j] = 20.0f, s->width_exp_b[j] = 0.4f;
    s->depth_coef_d[j] = 0.4f, s->depth_exp_e[j] = 0.3f;
    s->dispersion[j] = 10.0f;
    s->cbod_decay_rate[j] = 0.3f;
    s->reaeration_rate[j] = 1.2f;
    s->do_saturation[j] = 9.0f;
    s->pred_cbod[j] = 10.0f;
  }
  // The 500 entering at junction 1000 leaves at junction 1, which matches the uniform channel flow
  // of -500 towards lower indices.
  s->point_inflow[1000] = s->junction_inflow[1000] = 500.0f;
  s->point_outflow[1] = s->junction_outflow[1] = 500.0f;
  s->inflow_conc[1000] = 8.0f;
  int nerror = 0;
  halveron::model::compute_hydraulics(*s, run, nerror);
  return s;
}

void BM_HydraulicsStage(benchmark::State& state) {
  Run run;
  auto s = full_reach(run);
  int nerror = 0;
  for (auto _ : state) {
    halveron::model::compute_hydraulics(*s, run, nerror);
    // Using a result keeps the compiler from dropping the work being timed.
    benchmark::DoNotOptimize(s->travel_time[1]);
  }
}
BENCHMARK(BM_HydraulicsStage);

void BM_BuildAndSolveDo(benchmark::State& state) {
  Run run;
  auto s = full_reach(run);
  s->group_code = "DO  ";
  int nerror = 0;
  for (auto _ : state) {
    // Build and solve share one state, so the order matters and the time covers both.
    halveron::model::build_mass_balance(*s, run, nerror);
    halveron::model::solve_tridiagonal(*s, run, nerror);
    benchmark::DoNotOptimize(s->conc[1]);
  }
  if (nerror != 0) state.SkipWithError("the system did not solve");
}
BENCHMARK(BM_BuildAndSolveDo);

}  // namespace

BENCHMARK_MAIN();
