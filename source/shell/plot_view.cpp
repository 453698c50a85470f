#include "shell/plot_view.h"

#include <algorithm>
#include <span>

#include "graphics/plot_files.h"
#include "platform/painter_surface.h"

namespace halveron::shell {

graphics::GraphOptions graph_options(const Application& app, int senscurv) {
  const Preferences& p = app.preferences;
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
  o.version = app.version;
  o.runstamp = app.runstamp;
  o.datafile = app.files.datafile;
  if (senscurv >= 1 && senscurv <= kMaxSets) {
    o.parcode = app.parameters.parcode[senscurv];
    o.sens_curves = std::clamp(app.parameters.parncol[senscurv], 1, graphics::kCurves);
  }
  return o;
}

bool read_graph_data(Application& app, int senscurv, graphics::MeasuredData& obs, model::MessageSink& window) {
  graphics::GraphicsState& g = *app.graphics;
  g.plotnum = 1;
  g.senscurv = senscurv;
  if (!graphics::RDPRD(g, app.plot_files)) return false;
  if (app.preferences.sensflag) {
    int nsenrun = 0;
    std::span<const int> parncol(app.parameters.parncol.data(), static_cast<std::size_t>(kMaxSets));
    if (!graphics::RDSEN(g, app.plot_files, parncol, nsenrun)) return false;
  }
  graphics::ObsSource source;
  source.plotnum = g.plotnum;
  source.overlay_file = g.overlay_file[g.plotnum];
  source.window = &window;
  source.report_path = app.files.outfile;
  graphics::RDOBS(obs, source, app.nerror);
  return true;
}

void PlotToFile::plot_window(Application& app) {
  reached_ = true;
  if (app.preferences.sensflag && (request_.sens_set < 1 || request_.sens_set > app.parameters.nparset)) {
    bad_request_ = true;
    error_ = "sensitivity set " + std::to_string(request_.sens_set) + " does not exist (the parameter file has " +
             std::to_string(app.parameters.nparset) + ")";
    return;
  }
  graphics::MeasuredData obs;
  if (!read_graph_data(app, request_.sens_set, obs, window_)) {
    error_ = "cannot read back the plot data";
    return;
  }
  graphics::GraphOptions options = graph_options(app, request_.sens_set);
  const graphics::GraphicsState& g = *app.graphics;
  drawn_ = platform::draw_to_file(
      request_.out, request_.width, request_.height,
      [&](platform::DrawingSurface& s) { graphics::WINDRAW(request_.record, g, obs, options, s); }, error_);
}

}  // namespace halveron::shell
