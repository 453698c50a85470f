/*
 * Draws the runs before and after a calibration into one image. write_calibration_plot first asks
 * can_plot about the calibrated run, then graph_of copies that run into a graphics state, and both
 * profiles are laid over it as curves. The curves take their length from the state's plot_npoints,
 * so the state must be built before them.
 */
#include "cli/calibration_plot.h"

#include <memory>

#include "graphics/graph_renderer.h"
#include "graphics/image_output.h"
#include "graphics/plot_records.h"
#include "graphics/units.h"
#include "records/record.h"
#include "cli/command_line.h"
#include "cli/run_setup.h"

namespace halveron::cli {

namespace {

// The read-back arrays of the graph filled from the calibrated run.
std::unique_ptr<graphics::GraphicsState> graph_of(const engine::RunResult& run) {
  auto g = std::make_unique<graphics::GraphicsState>();
  graphics::fill_unit_tables(*g);
  graphics::set_conservative_unit(*g, run.cons_code);
  g->plot_title = records::fixed(run.title, 80);
  const engine::Profiles& p = run.profiles;
  // Cut to what the plot arrays hold; points past kPlotPoints are not drawn.
  g->plot_npoints = std::min(p.points, graphics::kPlotPoints);
  for (int i = 1; i <= g->plot_npoints; ++i) {
    // Plot points count from 1 and profile points from 0, so point 1 comes from index 0. Records
    // count from 0 on both sides.
    for (int r = 0; r <= graphics::kPlotRecords; ++r) g->plot_data(r, i) = p.record[static_cast<std::size_t>(r)][static_cast<std::size_t>(i - 1)];
  }
  return g;
}

}  // namespace

bool can_plot(const engine::RunResult& run, int record, std::string& error) {
  const graphics::PlotRecordRow& row = graphics::plot_record_row(record);
  // A row whose `modelled` is 0 depends on no flag and can be plotted for each run; another value
  // is the index of the flag in `run.modelled`. Reserved rows are refused either way.
  if (!graphics::is_reserved(row) && (row.modelled == 0 || run.modelled[static_cast<std::size_t>(row.modelled)])) {
    return true;
  }
  error = "the deck does not model record " + std::to_string(record) + ": no graph of it";
  return false;
}

bool write_calibration_plot(const CalibrationPlot& plot, const engine::CalibrationResult& result,
                            const graphics::MeasuredData& data, std::string& error) {
  if (!can_plot(result.after, plot.record, error)) return false;
  const auto g = graph_of(result.after);
  graphics::GraphOptions options;
  options.version = records::fixed(kVersion, 80);
  options.dateflag = false;  // the graph shows two runs, and is the same whenever it is drawn
  options.datafile = recorded_path(plot.deck);  // a replay draws the path as recorded
  graphics::GraphOverlays overlays;
  graphics::OverlayCurve before;
  const auto& values = result.before.profiles.record[static_cast<std::size_t>(plot.record)];
  // Takes as many points as the calibrated graph has, so the earlier run must hold at least
  // plot_npoints values.
  before.values.assign(values.begin(), values.begin() + g->plot_npoints);
  float colour = 0.0f;
  graphics::colour_rgb(options.predcolr, colour);
  // colour_rgb hands the colour back in a float, hence the cast. `after` is copied from this curve
  // and keeps the colour, so line style and caption tell the two apart.
  before.colour = static_cast<graphics::Rgb>(colour);
  before.style = graphics::LineStyle::dashed;
  before.caption = "before calibration";
  overlays.curves.push_back(before);
  // The calibrated profile is the graph's own curve; drawn again only for its legend line.
  graphics::OverlayCurve after = before;
  const auto& fitted = result.after.profiles.record[static_cast<std::size_t>(plot.record)];
  after.values.assign(fitted.begin(), fitted.begin() + g->plot_npoints);
  after.style = graphics::LineStyle::solid;
  after.caption = "calibrated";
  overlays.curves.push_back(after);
  return graphics::write_image(plot.path, plot.width, plot.height,
                               [&](graphics::DrawingSurface& s) { graphics::draw_graph(plot.record, *g, data, options, s, overlays); },
                               error);
}

}  // namespace halveron::cli
