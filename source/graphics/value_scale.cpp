// A value axis fitted to the values drawn, or between two given values, ticked on round
// numbers: the plot window's view of a quantity whose values lie far from zero (a flow of
// 140 to 211 cfs gets 130 to 220, not 0 to 500).

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/graph_frame.h"
#include "graphics/plot_records.h"

namespace halveron::graphics::render {

namespace {

constexpr int kIntervals = 8;  // at most this many intervals between ticks

// 1, 2 or 5 times a power of ten: the smallest giving at most kIntervals over `span`.
double round_step(double span) {
  const double raw = span / kIntervals;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= raw * (1 - 1e-9)) return m * power;
  return 10 * power;
}

std::string tick_label(double value, double step) {
  const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 6);
  if (std::fabs(value) < step * 1e-6) value = 0;  // no "-0.0"
  char text[40];
  std::snprintf(text, sizeof text, "%7.*f", decimals, value);
  return text;
}

// The lowest and highest value the second half draws for the record.
struct Extent {
  float lo = INFINITY, hi = -INFINITY;
  void add(float v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  void add(const std::vector<float>& values, int n) {
    for (int i = 0; i < std::min(n, static_cast<int>(values.size())); ++i) add(values[static_cast<std::size_t>(i)]);
  }
};

Extent drawn_extent(const GraphFrame& f, const Inputs& in) {
  Extent e;
  const GraphicsState& g = in.g;
  for (int i = 1; i <= f.n; ++i) {
    e.add(g.plot_data(f.r, i));
    for (int c = 1; c <= f.curves; ++c) e.add(g.sens_curve(f.r, i, c));
    if (f.r == record::dissolved_oxygen && in.opt.dsatflag && g.plot_data(record::do_saturation, i) > 0.0f)
      e.add(g.plot_data(record::do_saturation, i));
  }
  const MeasuredData& obs = in.obs;
  if (f.r >= 1 && in.opt.overflag) {
    for (int k = 1; k <= std::min(obs.n_stations, kMaxStations); ++k) {
      if (obs.meas_present(f.r, k) == 0) continue;
      const float lo = obs.meas_min(f.r, k), hi = obs.meas_max(f.r, k), mean = obs.meas_mean(f.r, k);
      if (lo > 0.0f || hi > 0.0f) {
        e.add(lo);
        e.add(hi);
      }
      if (mean >= lo) e.add(mean);
    }
  }
  if (in.opt.stndflag)
    for (int k = 1; k <= std::min(obs.n_standards, kMaxStandards); ++k)
      if (obs.std_record[k] == f.r) e.add(obs.std_value[k]);
  for (const OverlayBand& b : in.over.bands) {
    e.add(b.lower, f.n);
    e.add(b.upper, f.n);
  }
  for (const OverlayCurve& c : in.over.curves) e.add(c.values, f.n);
  for (const OverlayPoint& p : in.over.points) e.add(p.value);
  return e;
}

// Round bounds a little beyond the values; an axis of values that are all positive does not
// reach below zero, and a single value gets a span around it.
std::pair<float, float> fitted_bounds(Extent e) {
  if (!(e.lo <= e.hi)) return {0.0f, 1.0f};
  double lo = e.lo, hi = e.hi;
  if (hi - lo <= std::max(std::fabs(hi), 1.0) * 1e-6) {
    const double half = std::fabs(hi) > 0 ? std::fabs(hi) * 0.1 : 1.0;
    lo -= half;
    hi += half;
  }
  const double pad = (hi - lo) * 0.05;
  double bottom = lo - pad, top = hi + pad;
  if (e.lo >= 0 && bottom < 0) bottom = 0;
  const double step = round_step(top - bottom);
  return {static_cast<float>(std::floor(bottom / step) * step), static_cast<float>(std::ceil(top / step) * step)};
}

}  // namespace

std::vector<GraphFrame::ValueTick> round_ticks(float bottom, float top, float factor) {
  std::vector<GraphFrame::ValueTick> ticks;
  const double low = static_cast<double>(bottom) * factor, high = static_cast<double>(top) * factor;
  if (!(high > low) || !std::isfinite(high - low)) return ticks;
  const double step = round_step(high - low);
  const double first = std::ceil(low / step - 1e-6), last = std::floor(high / step + 1e-6);
  const double edge = (high - low) * 1e-6;
  for (double k = first; k <= last; ++k) {
    const double w = k * step;
    ticks.push_back({static_cast<float>(w / factor), tick_label(w, step), w > low + edge && w < high - edge});
  }
  return ticks;
}

void fit_value_axis(GraphFrame& f, const Inputs& in) {
  const GraphOptions& opt = in.opt;
  std::pair<float, float> bounds{opt.value_low, opt.value_high};
  if (opt.value_axis == ValueAxis::fitted || !(opt.value_high > opt.value_low)) bounds = fitted_bounds(drawn_extent(f, in));
  f.ybottom = bounds.first;
  f.ytop = bounds.second;
  f.clipped = true;
  f.offs = 43;
  f.left_ticks = round_ticks(f.ybottom, f.ytop, 1.0f);
  const int unit = in.g.plot_unit[static_cast<std::size_t>(f.r)];
  const bool metric = unit >= 1 && unit <= kLargestMetricUnit && in.g.unit_factor[unit] > 0.0f;
  f.metric_ticks.clear();
  if (metric) f.metric_ticks = round_ticks(f.ybottom, f.ytop, in.g.unit_factor[unit]);
  for (GraphFrame::ValueTick& t : f.metric_ticks) t.label = left_trimmed(t.label);  // drawn from the frame's edge
}

}  // namespace halveron::graphics::render
