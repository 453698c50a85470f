/*
 * Turns the result of an uncertainty, calibration or allocation analysis into a PlotSource. Each
 * public function picks the run to draw and makes a callable that gives the overlays for one
 * record number. show_with_overlays stores both in closures for the whole graph, a zoomed view and
 * the read-out. The closures ask for the overlays anew at each call and share ownership of the
 * graph, measured data and result, so the source stays usable after the caller drops its own
 * pointers.
 */
#include "shell/analysis_plots.h"

#include <cmath>
#include <functional>
#include <cstdio>
#include <limits>

#include "engine/analysis/uncertainty_report.h"
#include "graphics/graph_renderer.h"
#include "shell/plot_readout.h"
#include "shell/plot_view.h"
#include "shell/plot_zoom.h"
#include "graphics/plot_records.h"

namespace halveron::shell {

namespace {

// `base` names the graph's own profile in the legend.
graphics::GraphOptions options_for(const std::string& deck, const std::string& base) {
  graphics::GraphOptions options;
  options.dateflag = false;  // an analysis, not one dated run
  options.titlflag = false;
  options.datafile = deck;
  options.base_caption = base;
  on_screen(options);
  return options;
}

// Each plot gets a state of its own on the heap, so its closures can share it and filling it does
// not disturb another plot's arrays.
std::shared_ptr<graphics::GraphicsState> graph_of(const engine::RunResult& run) {
  auto g = std::make_shared<graphics::GraphicsState>();
  engine::fill_graph(run, *g);
  return g;
}

// NaN and the infinities are caught first because printf spells them differently between
// platforms. With 2 decimals 7.256 gives "7.26" and NaN gives "-"; text beyond 47 characters is
// cut.
std::string fixed(double v, int decimals) {
  if (std::isnan(v)) return "-";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Each DO standard as a line over its reach, its legend line giving how often the lowest DO
// there falls below it.
void add_standard_lines(const engine::UncertaintyResult& r, graphics::GraphOverlays& o) {
  const engine::Profiles& p = r.base.profiles;
  for (const engine::StandardOutcome& s : r.standards) {
    graphics::OverlayCurve line;
    // Points are numbered from 1 but the curve fills from index 0, so point 1 lands in values[0].
    for (int i = 1; i <= p.points; ++i) {
      const bool inside = s.standard.covers(p.value(0, i));
      // Points outside the reach still get an entry, NaN, to keep the curve in step with the
      // profile's points; leaving them out would shift the line upstream or downstream. Of five
      // points, a standard of 5 covering the second and third gives NaN, 5, 5, NaN, NaN.
      line.values.push_back(inside ? static_cast<float>(s.standard.value) : std::numeric_limits<float>::quiet_NaN());
    }
    line.colour = graphics::rgb(0, 128, 0);
    line.caption = "DO standard " + fixed(s.standard.value, 1) + ": P(below) " + fixed(s.probability, 3);
    o.curves.push_back(std::move(line));
  }
}

// Drawing, reach drawing and read-out of one graph with the overlays each record gets.
void show_with_overlays(PlotSource& source, std::shared_ptr<const graphics::GraphicsState> g,
                        std::shared_ptr<const graphics::MeasuredData> obs, const graphics::GraphOptions& options,
                        std::function<graphics::GraphOverlays(int)> overlays_of) {
  // The copies captured here include the options, which arrive by reference and may be gone when
  // the window draws.
  source.draw = [=](graphics::DrawingSurface& surface, int plotpar) {
    graphics::draw_graph(plotpar, *g, *obs, options, surface, overlays_of(plotpar));
  };
  // The overlays come from the same callable as in the drawing, so the read-out works from the
  // curves on screen.
  source.readout = [=](int plotpar, double km, double tolerance) {
    return readout_text(*g, plotpar, *obs, overlays_of(plotpar), km, tolerance);
  };
  source.draw_view = [=](graphics::DrawingSurface& surface, int plotpar, const GraphView& view) {
    draw_view(surface, plotpar, view, *g, *obs, options, overlays_of(plotpar));
  };
}

}  // namespace

PlotSource uncertainty_plot(std::shared_ptr<const engine::UncertaintyResult> result,
                            std::shared_ptr<const graphics::MeasuredData> obs, const std::string& deck) {
  PlotSource source;
  source.modelled = result->base.modelled;
  auto g = graph_of(result->base);
  // Holding the shared pointer by value keeps the result alive for as long as a closure may ask
  // for overlays.
  auto overlays_of = [result](int plotpar) {
    graphics::GraphOverlays overlays = engine::uncertainty_overlays(*result, plotpar);
    if (plotpar == graphics::record::dissolved_oxygen) add_standard_lines(*result, overlays);
    return overlays;
  };
  show_with_overlays(source, g, obs, options_for(deck, "base run"), overlays_of);
  return source;
}

PlotSource calibration_plot(std::shared_ptr<const engine::CalibrationResult> result,
                            std::shared_ptr<const graphics::MeasuredData> obs, const std::string& deck) {
  PlotSource source;
  source.modelled = result->after.modelled;
  auto g = graph_of(result->after);
  auto overlays_of = [result](int plotpar) {
    graphics::GraphOverlays overlays;
    const engine::Profiles& before = result->before.profiles;
    // Overlay values are matched to the graph's points by index, so the earlier run is shown only
    // when both runs have equally many. The range test comes before the cast below, where a
    // negative record would become a huge index; the upper bound is inclusive.
    if (before.points == result->after.profiles.points && plotpar >= 0 && plotpar <= graphics::kPlotRecords) {
      graphics::OverlayCurve curve;
      curve.values = before.record[static_cast<std::size_t>(plotpar)];
      curve.colour = graphics::rgb(90, 90, 90);
      curve.style = graphics::LineStyle::dashed;
      curve.caption = "before calibration";
      overlays.curves.push_back(std::move(curve));
    }
    return overlays;
  };
  show_with_overlays(source, g, obs, options_for(deck, "calibrated"), overlays_of);
  source.table.header = {"Parameter", "Fitted", "Lower 95 %", "Upper 95 %", "Range"};
  for (const engine::FittedParameter& p : result->parameters) {
    source.table.rows.push_back({p.code, fixed(p.fitted, 2), fixed(p.statistics.lower95, 2),
                                 fixed(p.statistics.upper95, 2), fixed(p.lower, 0) + " to " + fixed(p.upper, 0)});
  }
  // The goodness of fit under a heading row of its own, not under the parameters' headings.
  if (!result->quantities.empty())
    source.table.rows.push_back({"Record", "RMSE after / before", "NSE after / before", "KGE after / before", "Bias after / before"});
  // The fitted run comes first, as in the headings: 0.412 after and 0.9 before give "0.412 /
  // 0.900", and a NaN statistic shows as "-".
  const auto pair = [](double after, double before) { return fixed(after, 3) + " / " + fixed(before, 3); };
  for (const engine::QuantityFit& q : result->quantities) {
    source.table.rows.push_back({engine::quantity_name(q.record), pair(q.after.rmse, q.before.rmse), pair(q.after.nse, q.before.nse),
                                 pair(q.after.kge, q.before.kge), pair(q.after.bias, q.before.bias)});
  }
  return source;
}

PlotSource allocation_plot(std::shared_ptr<const engine::AllocationResult> result, const engine::AllocationRequest& request,
                           const std::string&) {
  PlotSource source;
  source.modelled = result->allocated.modelled;
  // Built once here instead of at each redraw; the closures hold this graph and not the request.
  auto graph = std::make_shared<engine::AllocationGraph>(engine::allocation_graph(*result, request));
  // The allocation's overlays belong to the DO graph; the other quantities show the allocated run.
  auto overlays_of = [graph](int plotpar) {
    return plotpar == graphics::record::dissolved_oxygen ? graph->overlays : graphics::GraphOverlays{};
  };
  // A copy, so the caption and screen changes leave the shared graph's own options as they were.
  graphics::GraphOptions options = graph->options;
  options.base_caption = "allocated";
  on_screen(options);
  // The graph and the measured data live as long as `graph` does.
  show_with_overlays(source, std::shared_ptr<const graphics::GraphicsState>(graph, graph->g.get()),
                     std::shared_ptr<const graphics::MeasuredData>(graph, graph->obs.get()), options, overlays_of);
  return source;
}

}  // namespace halveron::shell
