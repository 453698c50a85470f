#include "shell/execute.h"

#include <optional>

#include "graphics/plot_files.h"
#include "graphics/units.h"
#include "model/run_driver.h"
#include "model/sensitivity_table.h"
#include "model/summary.h"
#include "platform/file_system.h"

namespace halveron::shell {

using records::layout;

namespace {

constexpr const char* kWithErrors = "    ..... EXECUTION TERMINATED WITH ERRORS";
constexpr const char* kNormally = "    ..... EXECUTION TERMINATED NORMALLY";

// One execution: the open files and what the run loop needs between its steps.
struct Execution {
  Application& app;
  model::MessageSink& window;
  Views& views;
  records::TextFile deck;
  model::Report report;
  model::Run run;
  int previous_set = 0;  // parameter set of the previous sensitivity run

  const Preferences& prefs() const { return app.preferences; }
  model::ModelState& state() { return *app.model; }
};

void line(model::MessageSink& window, const records::Layout& l, std::initializer_list<records::Value> values) {
  std::string text;
  records::write(l, values, text);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  window.line(text);
}

// The files an execution writes or deletes, so that a deck of one of those names is refused.
std::optional<std::string> overwritten_input(const Application& app) {
  const FileNames& f = app.files;
  std::vector<std::string> outputs = {f.outfile, f.sntfile, app.plot_files.path_of("temp.txt")};
  for (int n = 1; n <= app.graphics->nplot; ++n) {
    const std::string digit = std::to_string(n % 10);
    outputs.push_back(app.plot_files.path_of(graphics::base_plot_name(n)));
    outputs.push_back(app.plot_files.path_of(graphics::sens_plot_name(n)));
    outputs.push_back(f.basefile + ".pb" + digit);
    outputs.push_back(f.basefile + ".ps" + digit);
  }
  for (const std::string& path : outputs) {
    if (platform::same_file(f.datafile, path)) return path;
  }
  return std::nullopt;
}

// Preparation steps 5 to 8: the bookkeeping, the perturbations and the parameter set.
void reset_bookkeeping(Execution& x) {
  model::ModelState& s = x.state();
  s.modelled.fill(false);
  x.app.graphics->overlay_file[1] = std::string(30, ' ');
  s.sens_run = 0;
  x.app.iset = 0;
  x.app.icol = 0;
  x.app.nerror = 0;
  for (int m = 1; m <= 40; ++m) s.sens_factor[m] = 1.0f;
  s.sens_factor[7] = 0.0f;
  x.app.parameters.clear();
}

void prepare_run(Execution& x) {
  x.run.deck = &x.deck;
  x.run.report = &x.report;
  x.run.window = &x.window;
  x.run.datafile = x.app.files.datafile;
  x.run.trace_path = x.app.plot_files.path_of("temp.txt");
  x.run.version = x.app.version;
  x.run.orgname = x.app.orgname;
  x.run.switches = run_switches(x.prefs());
  if (x.app.clock) x.run.clock = x.app.clock;
}

// The deck line after HALT names the overlay file of the graphs.
void read_overlay_name(Execution& x) {
  std::string name;
  const auto status = records::read(layout("(A30)"), x.deck, {records::Text{&name, 30}});
  x.app.graphics->overlay_file[1] = status == records::ReadStatus::ok ? name : std::string(30, ' ');
}

// Run loop step 9: the next set and column; false when every run is made.
bool choose_next_run(Application& app) {
  const ParameterSet& p = app.parameters;
  if (app.iset > 0 && app.icol < p.parncol[app.iset]) {
    ++app.icol;
    return true;
  }
  if (app.model->sens_run >= p.nsenrun) return false;
  do {
    ++app.iset;
  } while (app.iset < p.nparset && p.parncol[app.iset] == 0);
  app.icol = 1;
  return app.iset <= p.nparset && p.parncol[app.iset] > 0;
}

// Steps 10 to 13: the perturbation of the chosen run, the previous set's removed first.
void begin_sensitivity_run(Execution& x) {
  model::ModelState& s = x.state();
  const ParameterSet& p = x.app.parameters;
  ++s.sens_run;
  if (x.previous_set != 0 && x.previous_set != x.app.iset) {
    const int old = p.parindx[x.previous_set];
    s.sens_factor[old] = old == 7 ? 0.0f : 1.0f;
  }
  x.previous_set = x.app.iset;
  const int m = p.parindx[x.app.iset];
  const float v = p.parval(x.app.iset, x.app.icol);
  s.sens_factor[m] = m == 7 ? v : 1.0f + v / 100.0f;  // TEMP is shifted by degrees
  static const auto& L = layout("(5X,'..... BEGIN SENSITIVITY RUN',I3,' ON PARAMETER SET',I3,' AND COLUMN',I3)");
  x.report.write(L, {s.sens_run, x.app.iset, x.app.icol});
  line(x.window, L, {s.sens_run, x.app.iset, x.app.icol});
}

bool fail(Execution& x) {
  x.window.line(kWithErrors);
  return false;
}

// Run loop steps 1 to 6 for one run; false when the run ended with errors.
bool one_run(Execution& x) {
  Application& app = x.app;
  model::ModelState& s = x.state();
  model::AUTOSS(s, x.run, app.nerror);
  app.runstamp = x.run.runstamp;
  if (x.report.failed()) model::cannot_write(&x.window, app.files.outfile, app.nerror);
  if (app.nerror > 0) return false;
  if (x.prefs().rptcflag) model::SUMMARY(s, x.run);
  graphics::set_conservative_unit(*app.graphics, s.cons_code);
  app.graphics->plot_title = records::fixed(s.title, 80);
  if (x.prefs().grafflag || x.prefs().sensflag) {
    graphics::GraphRun header;
    header.sensflag = x.prefs().sensflag;
    header.nsenrun = app.parameters.nsenrun;
    if (s.sens_run > 0) {
      header.code_index = app.parameters.parindx[app.iset];
      header.value = app.parameters.parval(app.iset, app.icol);
    }
    graphics::GRAPH(s, *app.graphics, app.plot_files, header, &x.window, app.nerror);
    if (app.nerror > 0) return false;
  }
  if (s.sens_run == 0) {
    if (x.prefs().grafflag && x.prefs().overflag) read_overlay_name(x);
    x.views.base_run(app);
  }
  return true;
}

bool write_table(Execution& x) {
  Application& app = x.app;
  model::Report table;
  if (!table.open(app.files.sntfile)) {
    model::cannot_write(&x.window, app.files.sntfile, app.nerror);
    return false;
  }
  const ParameterSet& p = app.parameters;
  model::SensitivitySets sets;
  sets.nparset = p.nparset;
  sets.parncol = std::span<const int>(p.parncol.data(), static_cast<std::size_t>(p.nparset));
  sets.parindx = std::span<const int>(p.parindx.data(), static_cast<std::size_t>(p.nparset));
  const std::span<const std::string> descriptions(app.graphics->sensdesc.data(), graphics::kSensCodes);
  graphics::PlotFileReadBack plots(*app.graphics, app.plot_files);
  for (int k = 1; k <= app.graphics->nplot; ++k) {
    model::DOSENS(k, plots, sets, descriptions, app.graphics->plot_title, table, &x.window, app.nerror);
  }
  if (!table.close()) model::cannot_write(&x.window, app.files.sntfile, app.nerror);
  if (app.nerror > 0) return false;
  x.window.line("     ..... SENSITIVITY TABLE CREATED");
  return true;
}

// Finish: the table, then the report closed, before anything reports success.
bool finish(Execution& x) {
  if (x.prefs().sensflag && !write_table(x)) return fail(x);
  if (!x.report.close()) {
    model::cannot_write(&x.window, x.app.files.outfile, x.app.nerror);
    return fail(x);
  }
  x.window.line(kNormally);
  return true;
}

bool run_loop(Execution& x) {
  for (;;) {
    if (!one_run(x)) return fail(x);
    if (!x.prefs().sensflag) break;
    x.deck.rewind();
    if (!choose_next_run(x.app)) break;
    begin_sensitivity_run(x);
  }
  return finish(x);
}

void keep_or_delete_plot_files(Application& app) {
  graphics::PlotFiles& files = app.plot_files;
  files.close_all();
  for (int k = 1; k <= app.graphics->nplot; ++k) {
    const std::string digit = std::to_string(k % 10);
    const std::string base = files.path_of(graphics::base_plot_name(k));
    const std::string sens = files.path_of(graphics::sens_plot_name(k));
    if (app.preferences.plotflag) {
      platform::delete_file(app.files.basefile + ".pb" + digit);
      platform::rename_file(base, app.files.basefile + ".pb" + digit);
      platform::delete_file(app.files.basefile + ".ps" + digit);
      platform::rename_file(sens, app.files.basefile + ".ps" + digit);
    } else {
      platform::delete_file(base);
      platform::delete_file(sens);
    }
  }
}

void closing(Execution& x) {
  x.deck.close();
  // A run that ended with errors has not closed its report yet: the last lines, the error
  // message among them, reach the disk only now, and a failure must still be told.
  if (x.report.is_open() && !x.report.close()) model::cannot_write(&x.window, x.app.files.outfile, x.app.nerror);
  const Preferences& p = x.prefs();
  if (p.viewflag && p.grafflag && x.app.nerror == 0) x.views.plot_window(x.app);
  if (p.viewflag && p.voutflag) x.views.view_report(x.app);
  if (p.viewflag && p.vsenflag) x.views.view_table(x.app);
  keep_or_delete_plot_files(x.app);
}

}  // namespace

bool XQT(Application& app, model::MessageSink& window, Views& views) {
  Execution x{app, window, views, {}, {}, {}, 0};
  FileNames& f = app.files;
  if (f.datafile.empty()) {
    window.line("NO FILE HAS BEEN LOADED");
    return false;
  }
  if (!x.deck.open(f.datafile)) {
    window.line(f.datafile + " DOES NOT EXIST");
    return false;
  }
  window.clear();
  app.plot_files.directory = f.curdir;
  if (auto clash = overwritten_input(app)) {
    line(window, layout("(' ***** INPUT FILE WOULD BE OVERWRITTEN: ',A)"), {*clash});
    app.nerror = 1;
    window.line(kWithErrors);
    return false;  // nothing is written, renamed or deleted
  }
  reset_bookkeeping(x);
  bool normal = false;
  if (app.preferences.sensflag) {
    read_parameter_file(app.parameters, f.senfile, app.graphics.get());
    if (app.parameters.nparset == 0) {
      ++app.nerror;
      window.line("    ..... SENSITIVITY IS ENABLED BUT THERE ARE NO SENSITIVITY PARAMETERS");
      window.line(kWithErrors);
      closing(x);
      return false;
    }
  }
  // The report is replaced only when a run is made.
  if (!x.report.open(f.outfile)) {
    model::cannot_write(&window, f.outfile, app.nerror);
    fail(x);
  } else {
    prepare_run(x);
    normal = run_loop(x);
  }
  closing(x);
  return normal;
}

}  // namespace halveron::shell
