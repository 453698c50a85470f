#include "shell/desktop_shell.h"

#include <QApplication>
#include <QMenuBar>

#include <filesystem>

#include "engine/files/files.h"
#include "fit/solver_backend.h"
#include "shell/analysis_dialogs.h"
#include "shell/analysis_plots.h"
#include "shell/deck_check_summary.h"
#include "shell/desktop_views.h"
#include "shell/editor_commands.h"
#include "shell/execute.h"
#include "shell/global_sensitivity_dialog.h"
#include "shell/menu_commands.h"
#include "shell/preferences_dialog.h"
#include "shell/sensitivity_dialog.h"

namespace halveron::shell {

std::string about_text() {
  const char* const lines[] = {"HALVERON for Windows Version 1.15",
                               "Steady-State Water Quality Model",
                               "",
                               "Water Quality Modelling Division",
                               kOrganisation,
                               "Halvers Ford",
                               "halveron@example.org",
                               "https://halveron.example.org",
                               "",
                               "Distributed free of charge to engineers and agencies.",
                               "Provided as is, without warranty of any kind."};
  std::string text;
  for (const char* line : lines) {
    if (!text.empty()) text += "\r ";
    text += line;
  }
  return text;
}

DesktopShell::DesktopShell(platform::DesktopServices& desktop)
    : desktop_(desktop), app_(std::make_unique<Application>()), frame_(std::make_unique<FrameWindow>()) {
  // The desktop program links the solver library: its calibrations fit with it.
  engine::use_fit_backend(&fit::solver_backend());
  INITIALSETTINGS(*frame_->menuBar(),
                  {[this] { LOAD(); }, [this] { EDIT(); }, [this] { OVER(); }, [this] { WINSENS(); },
                   [this] { XQT(); }, [this] { VIEWOUT(); }, [this] { VIEWSEN(); }, [this] { WINPREF(); },
                   [this] { about(); }, [this] { exit(); }, [this] { VIEWCHECK(); }, [this] { uncertainty(); },
                   [this] { calibrate(); }, [this] { allocate(); }, [this] { check_deck(); },
                   [this] { global_sensitivity(); }});
  connect(&frame_->text_window(), &TextWindow::double_clicked, this, &DesktopShell::exit);
  WINSTART();
}

DesktopShell::~DesktopShell() {
  if (!check_file_.empty()) engine::delete_file(check_file_);
}

void DesktopShell::WINSTART() {
  Application& a = *app_;
  a.start_folder = current_folder();
  a.files.curdir = a.start_folder;
  a.inifile = a.files.curdir + (a.files.curdir.ends_with('/') ? "" : "/") + kIniName;
  a.preferences = GETPREF(a.inifile, true);
  if (records::trimmed(a.preferences.lastfile).empty()) {
    clear_names(a.files);
  } else {
    a.files.datafile = a.preferences.lastfile;
    NAMEFILES(a.files, a.start_folder);
  }
  frame_->restore_placement();
  GRAPHICSMODE1();
}

void DesktopShell::GRAPHICSMODE1() {
  frame_->set_main_title(app_->files.datafile);
  frame_->text_window().clear();
}

void DesktopShell::LOAD() {
  Application& a = *app_;
  int kind = kDeckFile;
  std::string name = a.files.datafile;
  if (buffer_.name_of(kDeckFile).empty()) buffer_.name_of(kDeckFile) = a.files.datafile;  // the deck last loaded
  FILEOPEN(desktop_, frame_.get(), buffer_, kind, name, a.preferences.extnflag, kOpenDialog);
  if (kind == 0) return;
  a.files.datafile = name;
  NAMEFILES(a.files, a.start_folder);
  a.preferences.lastfile = a.files.datafile;
  GRAPHICSMODE1();
  save_preferences(a.preferences, a.inifile, frame_->text_window());
  // The check only reports: Xqt Model stays available whatever it finds.
  if (!check_file_.empty()) engine::delete_file(check_file_);
  std::error_code code;
  const std::string folder = std::filesystem::temp_directory_path(code).string();
  check_file_ = show_deck_check(a.files.datafile, frame_->text_window(), code ? a.files.curdir : folder);
}

void DesktopShell::VIEWCHECK() {
  if (check_file_.empty()) {
    frame_->text_window().line("     ..... NO CHECK FINDINGS TO SHOW: Load checks the deck");
    return;
  }
  open_in_editor(desktop_, frame_->text_window(), app_->preferences.editor, check_file_);
}

void DesktopShell::EDIT() {
  open_in_editor(desktop_, frame_->text_window(), app_->preferences.editor, app_->files.datafile);
}

void DesktopShell::OVER() {
  int kind = kOverlayFile;
  std::string name;
  FILEOPEN(desktop_, frame_.get(), buffer_, kind, name, app_->preferences.extnflag, kOpenDialog);
  if (kind == 0) return;
  open_in_editor(desktop_, frame_->text_window(), app_->preferences.editor, name);
}

void DesktopShell::VIEWOUT() {
  view_output(desktop_, frame_->text_window(), app_->preferences.editor, app_->files.outfile, "OUTPUT REPORT");
}

void DesktopShell::VIEWSEN() {
  view_output(desktop_, frame_->text_window(), app_->preferences.editor, app_->files.sntfile, "SENSITIVITY TABLE");
}

void DesktopShell::WINSENS() {
  Application& a = *app_;
  SensitivityContext context{desktop_, buffer_, a.parameters, *a.graphics, frame_->text_window(), a.files.datafile};
  shell::WINSENS(frame_.get(), context, a.preferences, a.inifile, a.files.senfile);
}

void DesktopShell::XQT() {
  DesktopViews views(*frame_, desktop_);
  shell::XQT(*app_, frame_->text_window(), views);
}

void DesktopShell::WINPREF() {
  shell::WINPREF(frame_.get(), app_->preferences, app_->inifile, frame_->text_window());
}

void DesktopShell::about() { desktop_.about(frame_.get(), "About HALVERON", about_text()); }

// Ends without asking: the frame closes and the program's event loop is told to stop.
void DesktopShell::exit() {
  ended_ = true;
  frame_->close();
  emit end_requested();
}

bool DesktopShell::deck_loaded() {
  if (!records::trimmed(app_->files.datafile).empty()) return true;
  frame_->text_window().line("NO FILE HAS BEEN LOADED");
  return false;
}

AnalysisContext DesktopShell::analysis_context() {
  return {&desktop_, &frame_->text_window(), std::string(records::trimmed(app_->files.datafile)), app_->preferences.editor};
}

void DesktopShell::show_result(PlotSource source) {
  source.capture_path = engine::joined(app_->files.curdir, "image.bmp");
  source.message = [this](std::string_view line) { frame_->text_window().line(line); };
  WINPLOT(*frame_, desktop_, std::move(source), QString::fromStdString(app_->files.filetitl));
}

namespace {

// Runs the dialog; true when a run completed, which closes it.
bool completed_run(AnalysisDialog& dialog) {
  QObject::connect(&dialog, &AnalysisDialog::run_finished, &dialog, [&dialog](bool completed) {
    if (completed) dialog.accept();
  });
  return dialog.exec() == QDialog::Accepted && dialog.completed();
}

}  // namespace

void DesktopShell::uncertainty() {
  if (!deck_loaded()) return;
  UncertaintyDialog dialog(analysis_context(), frame_.get());
  if (completed_run(dialog)) show_result(uncertainty_plot(dialog.result(), dialog.measured(), app_->files.datafile));
}

void DesktopShell::global_sensitivity() {
  if (!deck_loaded()) return;
  GlobalSensitivityDialog dialog(analysis_context(), frame_.get());
  if (completed_run(dialog)) show_result(global_sensitivity_plot(dialog.result()));
}

void DesktopShell::calibrate() {
  if (!deck_loaded()) return;
  CalibrationDialog dialog(analysis_context(), frame_.get());
  if (completed_run(dialog)) show_result(calibration_plot(dialog.result(), dialog.measured(), app_->files.datafile));
}

void DesktopShell::allocate() {
  if (!deck_loaded()) return;
  AllocationDialog dialog(analysis_context(), frame_.get());
  if (completed_run(dialog)) show_result(allocation_plot(dialog.result(), dialog.request(), app_->files.datafile));
}

void DesktopShell::check_deck() {
  if (!deck_loaded()) return;
  CheckDialog dialog(analysis_context(), frame_.get());
  dialog.exec();
}

int HALVERON(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("HALVERON"));
  auto desktop = platform::make_qt_desktop_services();
  DesktopShell shell(*desktop);
  QObject::connect(&shell, &DesktopShell::end_requested, &application, &QApplication::quit, Qt::QueuedConnection);
  shell.frame().show();
  return QApplication::exec();
}

}  // namespace halveron::shell
