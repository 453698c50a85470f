/*
 * Lays the reaches between a chosen reach and the outlet end to end as one graph profile. The path
 * is first cut into stretches, outlet first, each with the number of its points used and the shift
 * that puts its mouth on the confluence below. Each stretch then adds its base run, its
 * sensitivity curves if asked for, and its own measured data to the shared graph state, one after
 * another along the point index. Standards are sorted and confluences marked once all stretches
 * are in. Every reach on the path needs at least one run, since the first is read without a test.
 */
#include "engine/network/network_graph.h"

#include <algorithm>

#include "engine/run/graph_data.h"
#include "graphics/units.h"
#include "records/record.h"

namespace halveron::engine {

namespace {

constexpr float kKmPerMile = 1.609f;

// A reach's part of the path: its junctions 1..last, `offset` miles added to its own.
struct Stretch {
  // Indexes both the network's reaches and the run results, which share one numbering.
  int reach = -1;
  int last = 0;
  float offset = 0.0f;
};

// Walks the path backwards, because the shift of a reach depends on the shift and the last point
// of the one below it. Points are taken to run from the mouth upstream, so the front mile is the
// mouth's.
std::vector<Stretch> stretches(const NetworkRunResult& result, int from) {
  const Network& n = result.network;
  const std::vector<int> path = n.path_to_outlet(from);
  std::vector<Stretch> out;  // outlet first
  float offset = 0.0f;
  int last = 0;
  for (auto k = path.rbegin(); k != path.rend(); ++k) {
    const Profiles& p = result.reaches[static_cast<std::size_t>(*k)].result.runs.front().result.profiles;
    if (out.empty()) {
      // Puts the first point of the outlet reach at distance 0, whatever mile its deck starts
      // from.
      offset = -p.mile.front();
    } else {
      // The reach's mouth lies where it joins the reach below.
      const Stretch& below = out.back();
      const Profiles& b = result.reaches[static_cast<std::size_t>(below.reach)].result.runs.front().result.profiles;
      // If the reach below is joined at its mile 10 with offset 0 and this reach's mouth is at
      // mile 2, the offset is 10 + 0 - 2 = 8, and this reach's mile 5 is drawn at 13.
      offset = b.mile[static_cast<std::size_t>(below.last - 1)] + below.offset - p.mile.front();
    }
    const auto next = k + 1;
    // A reach is left at the junction where the next one up the path comes in; only the topmost
    // reach is followed to its last point.
    last = next == path.rend() ? p.points : n.reach(*next).join_junction;
    out.push_back({*k, last, offset});
  }
  return out;
}

// The reach's measured data moved by `offset_km`, what lies between `low` and `high` km only.
void add_measured(const graphics::MeasuredData& own, float offset_km, float low, float high,
                  graphics::MeasuredData& obs) {
  // The small margin in km keeps a station that stands right at an end of the stretch from being
  // lost to float rounding.
  const auto inside = [&](float km) { return km + offset_km >= low - 1e-3f && km + offset_km <= high + 1e-3f; };
  for (int k = 1; k <= own.n_stations && obs.n_stations < graphics::kMaxStations; ++k) {
    if (!inside(own.station_km[k])) continue;
    const int s = ++obs.n_stations;
    obs.station_km[s] = own.station_km[k] + offset_km;
    obs.station_label[s] = own.station_label[k];
    for (int r = 1; r <= graphics::kPlotRecords; ++r) {
      obs.meas_present(r, s) = own.meas_present(r, k);
      obs.meas_min(r, s) = own.meas_min(r, k);
      obs.meas_mean(r, s) = own.meas_mean(r, k);
      obs.meas_max(r, s) = own.meas_max(r, k);
    }
  }
  for (int k = 1; k <= own.n_standards && obs.n_standards < graphics::kMaxStandards; ++k) {
    const int s = ++obs.n_standards;
    obs.std_record[s] = own.std_record[k];
    obs.std_value[s] = own.std_value[k];
    // A standard that reaches past the stretch is cut at its end: with a stretch from 0 to 16 km,
    // one from 30 down to 10 km becomes 16 to 10.
    obs.std_km_upper[s] = std::min(own.std_km_upper[k] + offset_km, high);
    obs.std_km_lower[s] = std::max(own.std_km_lower[k] + offset_km, low);
  }
  for (int k = 1; k <= own.n_markers && obs.n_markers < graphics::kMaxMarkers; ++k) {
    if (!inside(own.marker_km[k])) continue;
    obs.marker_km[++obs.n_markers] = own.marker_km[k] + offset_km;
    obs.marker_label[obs.n_markers] = own.marker_label[k];
  }
  for (int k = 1; k <= own.n_boundaries && obs.n_boundaries < graphics::kMaxBoundaries; ++k) {
    if (inside(own.boundary_km[k])) obs.boundary_km[++obs.n_boundaries] = own.boundary_km[k] + offset_km;
  }
}

// Upstream first, as a deck's file gives them: the graph joins a record's standards in order.
void sort_standards(graphics::MeasuredData& obs) {
  // The standards lie in parallel arrays, so they are gathered into whole entries to be sorted and
  // then written back. The sort is needed because the stretches arrive outlet first.
  struct Standard {
    int record;
    float value, upper, lower;
  };
  std::vector<Standard> all;
  for (int k = 1; k <= obs.n_standards; ++k)
    all.push_back({obs.std_record[k], obs.std_value[k], obs.std_km_upper[k], obs.std_km_lower[k]});
  // Stable, so standards with the same upper end keep the order in which they were added.
  std::stable_sort(all.begin(), all.end(), [](const Standard& a, const Standard& b) { return a.upper > b.upper; });
  for (int k = 1; k <= obs.n_standards; ++k) {
    const Standard& s = all[static_cast<std::size_t>(k - 1)];
    obs.std_record[k] = s.record;
    obs.std_value[k] = s.value;
    obs.std_km_upper[k] = s.upper;
    obs.std_km_lower[k] = s.lower;
  }
}

// The runs of sets up to `senscurv` into the curves at points first + 1.. of the path, as a
// deck's graph takes them (the set shown comes last and stays); a rate of 0 or below at the
// reach's first point takes its second point's value.
void add_sensitivity(const ExecutionResult& x, int senscurv, int first, int last, graphics::GraphicsState& g) {
  // Starts at 1 to pass over the base run, which the caller plots itself.
  for (std::size_t k = 1; k < x.runs.size(); ++k) {
    const ExecutionRun& run = x.runs[k];
    // Stopping here relies on the runs being in rising order of their sets.
    if (run.set > senscurv) break;
    if (run.column <= graphics::kRunsPerSet) g.curve_value[run.column] = run.value;
    // A column beyond the curves may still have its value recorded above, but has no profile to
    // draw.
    if (run.column > graphics::kCurves) continue;
    const Profiles& p = run.result.profiles;
    for (int j = 1; j <= std::min(last, p.points); ++j)
      for (int r = 1; r <= kRecords; ++r) g.sens_curve(r, first + j, run.column) = p.value(r, j);
  }
  // Without sensitivity runs there are no curves to mend, and a stretch of one point has no second
  // point to copy from.
  if (x.runs.size() <= 1 || last < 2) return;
  for (int c = 1; c <= graphics::kCurves; ++c)
    for (int r = 21; r <= graphics::kPlotRecords; ++r)
      if (r != 31 && g.sens_curve(r, first + 1, c) <= 0.0f) g.sens_curve(r, first + 1, c) = g.sens_curve(r, first + 2, c);
}

}  // namespace

bool load_path_graph(const NetworkRunResult& result, int from, graphics::GraphicsState& g,
                     graphics::MeasuredData& obs, model::MessageSink* window, int senscurv) {
  const Network& n = result.network;
  const std::vector<Stretch> parts = stretches(result, from);
  int points = 0;
  for (const Stretch& s : parts) points += s.last;
  // Tested before anything is written, so a false return leaves both the graph and the measured
  // data as they were.
  if (points > graphics::kPlotPoints) return false;
  g.plotnum = 1;
  g.senscurv = std::max(senscurv, 1);
  g.plot_npoints = points;
  obs = graphics::MeasuredData();
  int i = 0;
  for (const Stretch& s : parts) {
    const ExecutionResult& x = result.reaches[static_cast<std::size_t>(s.reach)].result;
    const Profiles& p = x.runs.front().result.profiles;
    const float low = (p.mile.front() + s.offset) * kKmPerMile;
    const float high = (p.mile[static_cast<std::size_t>(s.last - 1)] + s.offset) * kKmPerMile;
    // Must come before the point loop: i is still the count of points placed by earlier stretches,
    // which is where this stretch's curves start.
    if (senscurv >= 1) add_sensitivity(x, senscurv, i, s.last, g);
    for (int j = 1; j <= s.last; ++j) {
      ++i;
      g.plot_data(0, i) = (p.mile[static_cast<std::size_t>(j - 1)] + s.offset) * kKmPerMile;
      for (int r = 1; r <= kRecords; ++r) g.plot_data(r, i) = p.value(r, j);
    }
    graphics::MeasuredData own;
    read_measured_data(x, own, window);
    add_measured(own, s.offset * kKmPerMile, low, high, obs);
  }
  sort_standards(obs);
  // Each confluence: the last point of the reach below, where the one above meets it.
  int at = 0;
  for (std::size_t k = 1; k < parts.size() && obs.n_markers < graphics::kMaxMarkers; ++k) {
    const Stretch& below = parts[k - 1];
    // A running count of points: with stretches of 5 and 8 points below the topmost one, the
    // confluences are at points 5 and 13.
    at += below.last;
    obs.marker_km[++obs.n_markers] = g.plot_data(0, at);
    obs.marker_label[obs.n_markers] =
        records::fixed(n.reach(parts[k].reach).name + " JOINS " + n.reach(below.reach).name, 40);
  }
  const RunResult& outlet = result.reaches[static_cast<std::size_t>(n.outlet())].result.runs.front().result;
  g.plot_title = records::fixed("PATH FROM " + n.reach(from).name + " TO THE OUTLET " + n.reach(n.outlet()).name, 80);
  // One unit serves the whole path, and it is the one of the outlet's base run.
  graphics::set_conservative_unit(g, outlet.cons_code);
  return true;
}

}  // namespace halveron::engine
