#include "shell/desktop_views.h"

#include <memory>

#include "graphics/graph_renderer.h"
#include "graphics/measured_data.h"
#include "graphics/plot_files.h"
#include "shell/desktop_main_window.h"
#include "shell/editor_commands.h"

namespace halveron::shell {

namespace {

graphics::GraphOptions graph_options(const Application& app, int senscurv) {
  const Preferences& p = app.preferences;
  graphics::GraphOptions o;
  o.titlflag = p.titlflag, o.dateflag = p.dateflag, o.fileflag = p.fileflag, o.sensflag = p.sensflag;
  o.dsatflag = p.dsatflag, o.stndflag = p.stndflag, o.sgmtflag = p.sgmtflag, o.markflag = p.markflag;
  o.overflag = p.overflag, o.lablflag = p.lablflag, o.cbarflag = p.cbarflag;
  o.dsatcolr = p.dsatcolr, o.predcolr = p.predcolr, o.stndcolr = p.stndcolr, o.sgmtcolr = p.sgmtcolr;
  o.markcolr = p.markcolr, o.meascolr = p.meascolr;
  o.version = app.version;
  o.runstamp = app.runstamp;
  o.datafile = app.files.datafile;
  if (senscurv >= 1 && senscurv <= app.parameters.nparset) {
    o.parcode = app.parameters.parcode[senscurv];
    o.sens_curves = app.parameters.parncol[senscurv] >= 2 ? 2 : 1;
  }
  return o;
}

// Reads the curves of set `senscurv` (with sensitivity on) and the measured data again.
void read_set(Application& app, graphics::MeasuredData& obs, model::MessageSink& window, int senscurv) {
  graphics::GraphicsState& g = *app.graphics;
  g.senscurv = senscurv;
  if (app.preferences.sensflag) {
    int nsenrun = app.parameters.nsenrun;
    const std::span<const int> parncol(app.parameters.parncol.data(),
                                       static_cast<std::size_t>(app.parameters.nparset));
    graphics::RDSEN(g, app.plot_files, parncol, nsenrun);
  }
  graphics::ObsSource source;
  source.plotnum = g.plotnum;
  source.overlay_file = g.overlay_file[1];
  source.window = &window;
  source.report_path = app.files.outfile;
  int nerror = 0;
  graphics::RDOBS(obs, source, nerror);
}

}  // namespace

bool plot_source(Application& app, model::MessageSink& window, PlotSource& source) {
  graphics::GraphicsState& g = *app.graphics;
  g.plotnum = 1;
  if (!graphics::RDPRD(g, app.plot_files)) return false;
  auto obs = std::make_shared<graphics::MeasuredData>();
  read_set(app, *obs, window, 1);
  source.sensflag = app.preferences.sensflag;
  source.nparset = app.parameters.nparset;
  for (int k = 1; k <= 13; ++k) source.modelled[static_cast<std::size_t>(k)] = app.model->modelled[k];
  source.draw = [&app, obs](platform::DrawingSurface& surface, int plotpar) {
    graphics::WINDRAW(plotpar, *app.graphics, *obs, graph_options(app, app.graphics->senscurv), surface);
  };
  source.select_set = [&app, obs, &window](int senscurv) { read_set(app, *obs, window, senscurv); };
  return true;
}

void DesktopViews::plot_window(Application& app) {
  PlotSource source;
  if (!plot_source(app, frame_.text_window(), source)) return;
  WINPLOT(frame_, desktop_, std::move(source), QString::fromStdString(app.files.filetitl));
}

void DesktopViews::view_report(Application& app) {
  open_in_editor(desktop_, frame_.text_window(), app.preferences.editor, app.files.outfile);
}

void DesktopViews::view_table(Application& app) {
  open_in_editor(desktop_, frame_.text_window(), app.preferences.editor, app.files.sntfile);
}

}  // namespace halveron::shell
