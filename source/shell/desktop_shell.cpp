/*
 * Joins the menu commands to one Application, which holds the file names, preferences and graph
 * data, and to the frame window that shows results. Start-up reads the preferences and takes over
 * the deck named there; loading another deck replaces the file names, saves the preferences and
 * runs the check. Uncertainty, global sensitivity, calibration and allocation share one path: a
 * deck must be loaded, a dialog runs the analysis, its report goes to the results pane and status
 * bar, and a completed run opens a plot.
 */
#include "shell/desktop_shell.h"

#include <QApplication>
#include <QDateTime>
#include <QHashSeed>
#include <QMenuBar>

#include <filesystem>

#include "engine/files/files.h"
#include "engine/network/network.h"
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
    // The separator goes before each line but the first. An empty entry adds the separator alone,
    // which shows as a blank line.
    if (!text.empty()) text += "\r ";
    text += line;
  }
  return text;
}

DesktopShell::DesktopShell(platform::DesktopServices& desktop)
    : desktop_(desktop), app_(std::make_unique<Application>()), frame_(std::make_unique<FrameWindow>()) {
  // The desktop program links the solver library: its calibrations fit with it.
  engine::use_fit_backend(&fit::solver_backend());
  // The handlers are matched by position, so a new command must be added at the place where the
  // menu builder expects it.
  build_menu_bar(*frame_->menuBar(),
                  {[this] { open_deck(); }, [this] { edit_deck(); }, [this] { edit_measured_data(); }, [this] { edit_sensitivity_sets(); },
                   [this] { execute_deck(); }, [this] { show_report(); }, [this] { view_sensitivity_table(); }, [this] { edit_preferences(); },
                   [this] { about(); }, [this] { exit(); }, [this] { view_check_findings(); }, [this] { uncertainty(); },
                   [this] { calibrate(); }, [this] { allocate(); }, [this] { check_deck(); },
                   [this] { global_sensitivity(); }});
  connect(&frame_->text_window(), &TextWindow::double_clicked, this, &DesktopShell::exit);
  connect(frame_.get(), &FrameWindow::recent_deck_chosen, this,
          [this](const QString& deck) { load_chosen_deck(deck.toStdString()); });
  // Comes last because it uses the frame and the Application built above.
  start_session();
}

DesktopShell::~DesktopShell() {
  // The findings file lasts only as long as the session; an empty path means that no file was
  // written.
  if (!check_file_.empty()) engine::delete_file(check_file_);
}

void DesktopShell::start_session() {
  Application& a = *app_;
  a.start_folder = current_folder();
  a.files.curdir = a.start_folder;
  // The slash is added only where it is missing: "/work" gets one, while the root folder "/"
  // already ends with it.
  a.inifile = a.files.curdir + (a.files.curdir.ends_with('/') ? "" : "/") + kIniName;
  a.preferences = read_preferences(a.inifile, true);
  // A last file of blanks alone counts as none. Otherwise the remembered deck is only named here;
  // it is not checked until it is loaded, so no findings can be viewed before that.
  if (records::trimmed(a.preferences.lastfile).empty()) {
    clear_names(a.files);
  } else {
    a.files.datafile = a.preferences.lastfile;
    derive_file_names(a.files, a.start_folder);
  }
  frame_->restore_placement();
  show_deck_title();
}

void DesktopShell::show_deck_title() {
  frame_->set_main_title(app_->files.datafile);
  // Setting a deck title also empties the window, so lines that are to stay visible must be
  // written after this call.
  frame_->text_window().clear();
}

void DesktopShell::open_deck() {
  Application& a = *app_;
  int kind = kDeckFile;
  std::string name = a.files.datafile;
  // The dialog's remembered deck name is filled in only when it is still empty; a later choice
  // kept in the buffer is not overwritten.
  if (buffer_.name_of(kDeckFile).empty()) buffer_.name_of(kDeckFile) = a.files.datafile;  // the deck last loaded
  open_file_dialog(desktop_, frame_.get(), buffer_, kind, name, a.preferences.extnflag, kOpenDialog);
  // The dialog sets `kind` to 0 when there is nothing to load, and the current deck then stays as
  // it is.
  if (kind == 0) return;
  load_chosen_deck(name);
}

void DesktopShell::load_chosen_deck(const std::string& name) {
  Application& a = *app_;
  a.files.datafile = name;
  derive_file_names(a.files, a.start_folder);
  // Taken from files.datafile after the names were derived, not from `name`, so the preferences
  // remember the same deck the program now works with.
  a.preferences.lastfile = a.files.datafile;
  // Clears the window before the two steps that may write to it; called later, it would wipe the
  // save's message and the check's findings.
  show_deck_title();
  save_preferences(a.preferences, a.inifile, frame_->text_window());
  // The check only reports: Xqt Model stays available whatever it finds.
  if (!check_file_.empty()) engine::delete_file(check_file_);
  std::error_code code;
  const std::string folder = std::filesystem::temp_directory_path(code).string();
  // Without a usable temporary folder `code` is set, and the deck's current folder takes the
  // findings file instead.
  check_file_ = show_deck_check(a.files.datafile, frame_->text_window(), code ? a.files.curdir : folder);
  frame_->note_recent_deck(a.files.datafile);
}

void DesktopShell::view_check_findings() {
  if (check_file_.empty()) {
    frame_->text_window().line("     ..... NO CHECK FINDINGS TO SHOW: Load checks the deck");
    return;
  }
  open_in_editor(desktop_, frame_->text_window(), app_->preferences.editor, check_file_);
}

void DesktopShell::edit_deck() {
  open_in_editor(desktop_, frame_->text_window(), app_->preferences.editor, app_->files.datafile);
}

void DesktopShell::edit_measured_data() {
  int kind = kOverlayFile;
  // The name starts empty and goes only to the editor: choosing a measured-data file here does not
  // change the Application's file names.
  std::string name;
  open_file_dialog(desktop_, frame_.get(), buffer_, kind, name, app_->preferences.extnflag, kOpenDialog);
  if (kind == 0) return;
  open_in_editor(desktop_, frame_->text_window(), app_->preferences.editor, name);
}

namespace {

// The reports of a network's reaches that exist, each reach's beside its deck; the others are
// said in the window when `window` is given.
std::vector<std::string> reach_reports(const std::string& network_path, const std::string& base, model::MessageSink* window) {
  engine::Network network;
  std::vector<engine::Finding> findings;
  std::string error;
  // An unreadable network gives an empty list, the same as a network without reports. `error` may
  // be empty, and then the path stands in the message.
  if (!engine::Network::load(network_path, network, findings, error)) {
    if (window != nullptr) window->line(" ***** THE NETWORK CANNOT BE READ: " + (error.empty() ? network_path : error));
    return {};
  }
  std::vector<std::string> reports;
  for (const engine::NetworkReach& reach : network.reaches()) {
    engine::FileNames names;
    names.datafile = reach.deck_path;
    // The report's name is derived from the reach's deck by the same rules as for a single deck,
    // so it is found where that deck's own run writes it.
    engine::derive_file_names(names, base);
    std::error_code code;
    // With an error code the test does not throw; a report whose state cannot be read counts as
    // missing.
    if (std::filesystem::is_regular_file(names.outfile, code)) reports.push_back(names.outfile);
    else if (window != nullptr) window->line(" ***** THERE IS NO OUTPUT REPORT YET: " + names.outfile);
  }
  return reports;
}

}  // namespace

void DesktopShell::show_report() {
  const std::string deck(records::trimmed(app_->files.datafile));
  if (!engine::is_network_path(deck)) {
    view_output(desktop_, frame_->text_window(), app_->preferences.editor, app_->files.outfile, "OUTPUT REPORT");
    return;
  }
  // A network has no report of its own: each reach's deck has one, beside the deck.
  const std::vector<std::string> reports = reach_reports(deck, app_->start_folder, &frame_->text_window());
  // With no report at all the editor is not started; the reasons are already in the window.
  if (!reports.empty()) open_all_in_editor(desktop_, frame_->text_window(), app_->preferences.editor, reports);
}

void DesktopShell::view_sensitivity_table() {
  view_output(desktop_, frame_->text_window(), app_->preferences.editor, app_->files.sntfile, "SENSITIVITY TABLE");
}

void DesktopShell::edit_sensitivity_sets() {
  Application& a = *app_;
  SensitivityContext context{desktop_, buffer_, a.parameters, *a.graphics, frame_->text_window(), a.files.datafile};
  // The `shell::` is needed: inside the class the plain name means this method, which hides the
  // free function. The same holds for execute_deck and edit_preferences.
  shell::edit_sensitivity_sets(frame_.get(), context, a.preferences, a.inifile, a.files.senfile);
}

void DesktopShell::execute_deck() {
  DesktopViews views(*frame_, desktop_);
  const bool normal = shell::execute_deck(*app_, frame_->text_window(), views);
  const std::string deck(records::trimmed(app_->files.datafile));
  // Without a deck the status bar keeps the previous run.
  if (deck.empty()) return;
  std::vector<std::string> files;
  std::error_code code;
  if (normal && engine::is_network_path(deck)) {
    // A null window keeps missing reports silent, since here the list only feeds the status bar.
    files = reach_reports(deck, app_->start_folder, nullptr);
  } else if (normal) {
    for (const std::string* f : {&app_->files.outfile, &app_->files.sntfile}) {
      // Comparing addresses tells which entry this is. Without the sensitivity option the table is
      // left out, so one remaining from an earlier run is not shown as written by this one.
      if (f == &app_->files.sntfile && !app_->preferences.sensflag) continue;
      if (std::filesystem::is_regular_file(*f, code)) files.push_back(*f);
    }
  }
  frame_->set_last_run(std::string(normal ? "Xqt Model of " : "Xqt Model (ended with errors) of ") + deck, now_text(), files);
}

void DesktopShell::edit_preferences() {
  shell::edit_preferences(frame_.get(), app_->preferences, app_->inifile, frame_->text_window());
}

void DesktopShell::about() { desktop_.about(frame_.get(), "About HALVERON", about_text()); }

// Ends without asking: the frame closes and the program's event loop is told to stop.
void DesktopShell::exit() {
  ended_ = true;
  // Closing the frame runs its closeEvent, which saves the placement. The signal that follows is
  // what stops the event loop.
  frame_->close();
  emit end_requested();
}

bool DesktopShell::deck_loaded() {
  // Trimmed first, so a name of blanks alone counts as no deck.
  if (!records::trimmed(app_->files.datafile).empty()) return true;
  frame_->text_window().line("NO FILE HAS BEEN LOADED");
  return false;
}

AnalysisContext DesktopShell::analysis_context() {
  return {&desktop_, &frame_->text_window(), std::string(records::trimmed(app_->files.datafile)), app_->preferences.editor};
}

void DesktopShell::show_result(PlotSource source) {
  source.capture_path = engine::joined(app_->files.curdir, "image.bmp");
  source.deck = std::string(records::trimmed(app_->files.datafile));
  // Holds `this`, so the source must not be used after the shell is gone.
  source.message = [this](std::string_view line) { frame_->text_window().line(line); };
  show_plot_window(*frame_, desktop_, std::move(source), QString::fromStdString(app_->files.filetitl));
}

namespace {

// Runs the dialog; true when a run completed, which closes it.
bool completed_run(AnalysisDialog& dialog) {
  QObject::connect(&dialog, &AnalysisDialog::run_finished, &dialog, [&dialog](bool completed) {
    // A run that did not complete leaves the dialog open, so the user can read the message, change
    // the input and run again.
    if (completed) dialog.accept();
  });
  // Both tests are needed: accepting the dialog alone does not show that a run completed.
  return dialog.exec() == QDialog::Accepted && dialog.completed();
}

}  // namespace

std::string now_text() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(); }

bool DesktopShell::analysis_ran(AnalysisDialog& dialog) {
  // Three outcomes follow. No report title: nothing is shown. A title but no completion: the pane
  // is filled and the status bar says "(not completed)", but false keeps the plot closed.
  // Completion: all of it, and the caller goes on to the plot.
  const bool completed = completed_run(dialog);
  // A run whose outputs could not be written still shows what it found.
  if (dialog.report().title.empty()) return false;
  frame_->results().show_report(dialog.report());
  frame_->set_last_run(dialog.report().title + (completed ? "" : " (not completed)"), now_text(), dialog.written());
  return completed;
}

void DesktopShell::uncertainty() {
  if (!deck_loaded()) return;
  UncertaintyDialog dialog(analysis_context(), frame_.get());
  if (!analysis_ran(dialog)) return;
  // The dialog is still in scope here, as the plot is made from the result and measured data it
  // holds.
  show_result(uncertainty_plot(dialog.result(), dialog.measured(), app_->files.datafile));
}

void DesktopShell::global_sensitivity() {
  if (!deck_loaded()) return;
  GlobalSensitivityDialog dialog(analysis_context(), frame_.get());
  if (!analysis_ran(dialog)) return;
  show_result(global_sensitivity_plot(dialog.result()));
}

void DesktopShell::calibrate() {
  if (!deck_loaded()) return;
  CalibrationDialog dialog(analysis_context(), frame_.get());
  if (!analysis_ran(dialog)) return;
  show_result(calibration_plot(dialog.result(), dialog.measured(), app_->files.datafile));
}

void DesktopShell::allocate() {
  if (!deck_loaded()) return;
  AllocationDialog dialog(analysis_context(), frame_.get());
  if (!analysis_ran(dialog)) return;
  // Unlike the other plots, this one also takes the request the user entered in the dialog.
  show_result(allocation_plot(dialog.result(), dialog.request(), app_->files.datafile));
}

void DesktopShell::check_deck() {
  if (!deck_loaded()) return;
  CheckDialog dialog(analysis_context(), frame_.get());
  // Bypasses analysis_ran, so the results pane, the status bar and the findings file from Load
  // stay as they are.
  dialog.exec();
}

int run_desktop_program(int argc, char** argv) {
  // A fixed hash seed, as the commands have when they draw: an exported PDF embeds its fonts in
  // the order of a hash, so the same graph makes the same file.
  QHashSeed::setDeterministicGlobalSeed();
  // Must exist before any widget and be destroyed after them. Declared ahead of the services and
  // the shell, it goes last; the shell, which holds a reference to the services, goes first.
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("HALVERON"));
  auto desktop = platform::make_qt_desktop_services();
  DesktopShell shell(*desktop);
  // Queued, so quitting waits until the handler that asked for it has returned. A request made
  // before exec() starts is also kept, whereas a direct quit() would then have no effect.
  QObject::connect(&shell, &DesktopShell::end_requested, &application, &QApplication::quit, Qt::QueuedConnection);
  shell.frame().show();
  return QApplication::exec();
}

}  // namespace halveron::shell
