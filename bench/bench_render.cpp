// One complete graph onto a 1920x1080 image: a 1000-point profile, two sensitivity curves,
// 30 stations with ranges and means, 10 standards, markers and boundaries. Goal: one frame
// at 60 Hz (16.7 ms); the counter "of_goal" is the measured time over the goal.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <memory>

#include "graphics/graph_renderer.h"
#include "graphics/units.h"
#include "platform/painter_surface.h"

namespace {

using namespace halveron::graphics;

constexpr double kGoalSeconds = 1.0 / 60.0;

// Fills obs in place and returns the matching graph state, which the caller owns. Indices of
// points, curves, stations and standards start at 1, and the quantity drawn later is row 5.
std::unique_ptr<GraphicsState> full_graph(MeasuredData& obs) {
  auto g = std::make_unique<GraphicsState>();
  fill_unit_tables(*g);
  g->plot_npoints = 1000;
  for (int i = 1; i <= 1000; ++i) {
    // Point 1 lies at mile 0 and point 1000 at 49.95; times 1.609, row 0 ends near 80.37, the xmax
    // used below.
    float mile = 0.05f * static_cast<float>(i - 1);
    float x = static_cast<float>(i) / 1000.0f;
    g->plot_data(0, i) = mile * 1.609f;
    g->plot_data(1, i) = 22.0f;
    // Dips from about 6 to 3 near point 524, then rises again; the two sensitivity curves run 0.4
    // above and below it.
    g->plot_data(5, i) = 6.0f - 3.0f * std::sin(3.0f * x);
    g->plot_data(20, i) = 8.6f;
    for (int c = 1; c <= 2; ++c) {
      g->sens_curve(1, i, c) = 22.0f;
      g->sens_curve(5, i, c) = g->plot_data(5, i) + (c == 1 ? 0.4f : -0.4f);
    }
  }
  g->curve_value[1] = 20.0f;
  g->curve_value[2] = -20.0f;
  g->plot_title = halveron::records::fixed("Benchmark river, full reach", 80);
  float xmax = g->plot_data(0, 1000);
  for (int k = 1; k <= kMaxStations; ++k) {
    // Dividing by 31 keeps 30 stations strictly inside the profile, the first near 2.59 and the
    // last near 77.8.
    obs.station_km[k] = xmax * static_cast<float>(k) / 31.0f;
    obs.station_label[k] = std::string("S").append(std::to_string(10 + k));
    obs.meas_present(5, k) = 1;
    obs.meas_min(5, k) = 3.5f;
    obs.meas_mean(5, k) = 5.0f;
    obs.meas_max(5, k) = 7.0f;
  }
  obs.n_stations = kMaxStations;
  for (int k = 1; k <= 10; ++k) {
    obs.std_record[k] = 5;
    obs.std_value[k] = 4.0f + 0.1f * static_cast<float>(k);
    // Ten adjoining stretches, counted down from the far end: k = 1 covers 0.9 to 1.0 of xmax, k =
    // 10 covers 0 to 0.1.
    obs.std_km_upper[k] = xmax * static_cast<float>(11 - k) / 10.0f;
    obs.std_km_lower[k] = xmax * static_cast<float>(10 - k) / 10.0f;
    // Markers sit at the middle of each tenth and boundaries at three quarters, so no two
    // coincide.
    obs.marker_km[k] = xmax * (static_cast<float>(k) - 0.5f) / 10.0f;
    obs.marker_label[k] = halveron::records::fixed(std::string("Outfall ").append(std::to_string(k)), 40);
    obs.boundary_km[k] = xmax * (static_cast<float>(k) - 0.25f) / 10.0f;
  }
  obs.n_standards = obs.n_markers = obs.n_boundaries = 10;
  return g;
}

void BM_RenderFullGraph(benchmark::State& state) {
  // Declared first so that it outlives the painter and image below.
  halveron::platform::GuiSession gui;
  MeasuredData obs;
  auto g = full_graph(obs);
  GraphOptions opt;
  opt.sensflag = true;
  opt.version = halveron::records::fixed("HALVERON Version 1.15", 80);
  opt.runstamp = "12:00 01/01/2026";
  opt.datafile = "/data/bench.txt";
  opt.parcode = "KDSET   ";
  QImage image(1920, 1080, QImage::Format_RGB32);
  QPainter painter(&image);
  halveron::platform::PainterSurface surface(painter, 1920, 1080);
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    draw_graph(5, *g, obs, opt, surface);
    painter.end();  // flush the raster engine before stopping the clock
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Reopened for the next frame after the clock has stopped: the benchmark's own time includes
    // this call, of_goal does not.
    painter.begin(&image);
  }
  // Mean seconds per frame over the goal: 8.35 ms would give about 0.5.
  state.counters["of_goal"] = seconds / static_cast<double>(state.iterations()) / kGoalSeconds;
}
BENCHMARK(BM_RenderFullGraph)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
