/*
 * Turns a finished execution into what a graph needs: the plot arrays filled from the profiles in
 * memory, the options copied from the preferences, and the measured data read from its file. The
 * functions share nothing but the ExecutionResult. Its runs must stand base run first and then by
 * ascending set, because load_graph_data stops at the first run of a later set. At least one run
 * must be present, since its first and last runs are taken unasked.
 */
#include "engine/run/graph_data.h"

#include <algorithm>

#include "graphics/units.h"
#include "records/record.h"

namespace halveron::engine {

namespace {

// Curve 0 is the base run and also takes record 0, the distances; sensitivity curves start at
// record 1 and share those distances. The graph arrays count points from 1, the profile vectors
// from 0.
void copy_records(const Profiles& p, int points, graphics::GraphicsState& g, int curve) {
  const int n = std::min(points, p.points);
  for (int r = curve == 0 ? 0 : 1; r <= kRecords; ++r) {
    const std::vector<float>& values = p.record[static_cast<std::size_t>(r)];
    for (int i = 1; i <= n; ++i) {
      const float v = values[static_cast<std::size_t>(i - 1)];
      if (curve == 0) {
        g.plot_data(r, i) = v;
      } else {
        g.sens_curve(r, i, curve) = v;
      }
    }
  }
}

}  // namespace

void load_graph_data(const ExecutionResult& x, int senscurv, graphics::GraphicsState& g) {
  const RunResult& base = x.runs.front().result;
  g.plotnum = 1;
  g.senscurv = senscurv;
  g.plot_npoints = std::min(base.profiles.points, graphics::kPlotPoints);
  copy_records(base.profiles, g.plot_npoints, g, 0);
  g.plot_title = records::fixed(x.runs.back().result.title, 80);
  graphics::set_conservative_unit(g, x.runs.back().result.cons_code);
  g.overlay_file[1] = x.overlay_file;
  for (std::size_t k = 1; k < x.runs.size(); ++k) {
    const ExecutionRun& run = x.runs[k];
    // With senscurv 2, set 1 is copied first, set 2 overwrites it, and the first run of set 3 ends
    // the loop. With senscurv 0 no curve is loaded.
    if (run.set > senscurv) break;
    if (run.column <= graphics::kRunsPerSet) g.curve_value[run.column] = run.value;
    if (run.column <= graphics::kCurves) {  // the set shown comes last and stays
      copy_records(run.result.profiles, g.plot_npoints, g, run.column);
    }
  }
  if (x.runs.size() <= 1) return;
  for (int c = 1; c <= graphics::kCurves; ++c) {
    for (int r = 21; r <= graphics::kPlotRecords; ++r) {
      if (r == 31) continue;
      // Values of 0.0 and 0.35 at points 1 and 2 become 0.35 and 0.35; the base run's plot_data is
      // left as it was.
      if (g.sens_curve(r, 1, c) <= 0.0f) g.sens_curve(r, 1, c) = g.sens_curve(r, 2, c);
    }
  }
}

graphics::GraphOptions graph_options(const Preferences& p, const ExecutionResult& x, const std::string& version,
                                     int senscurv) {
  graphics::GraphOptions o;
  o.titlflag = p.titlflag;
  o.dateflag = p.dateflag;
  o.fileflag = p.fileflag;
  o.sensflag = p.sensflag;
  o.dsatflag = p.dsatflag;
  o.stndflag = p.stndflag;
  o.sgmtflag = p.sgmtflag;
  o.markflag = p.markflag;
  o.overflag = p.overflag;
  o.lablflag = p.lablflag;
  o.cbarflag = p.cbarflag;
  o.dsatcolr = p.dsatcolr;
  o.predcolr = p.predcolr;
  o.stndcolr = p.stndcolr;
  o.sgmtcolr = p.sgmtcolr;
  o.markcolr = p.markcolr;
  o.meascolr = p.meascolr;
  o.version = version;
  o.runstamp = x.runstamp;
  o.datafile = x.files.datafile;
  if (senscurv >= 1 && senscurv <= kMaxSets) {
    // A set past the last one given shows as an empty set: no code and one curve.
    const auto& sets = x.parameters.sets;
    const SensitivitySet set = senscurv <= static_cast<int>(sets.size()) ? sets[static_cast<std::size_t>(senscurv - 1)]
                                                                         : SensitivitySet{};
    o.parcode = set.code;
    // An empty set has 0 runs and still gives 1 curve; a longer set is cut to kCurves.
    o.sens_curves = std::clamp(set.runs(), 1, graphics::kCurves);
  }
  return o;
}

int read_measured_data(const ExecutionResult& x, graphics::MeasuredData& obs, model::MessageSink* window) {
  graphics::ObsSource source;
  source.plotnum = 1;
  source.overlay_file = x.overlay_file;
  source.directory = x.files.curdir;
  source.window = window;
  source.report_path = x.files.outfile;
  int nerror = 0;
  graphics::read_observations(obs, source, nerror);
  return nerror;
}

}  // namespace halveron::engine
