#pragma once
// The desktop program: start-up, the menu commands and the views of an execution,
// around one Application and one frame window.

#include <QObject>
#include <memory>
#include <string>

#include "platform/desktop_services.h"
#include "shell/application.h"
#include "shell/desktop_main_window.h"
#include "shell/file_selection.h"

namespace halveron::shell {

struct AnalysisContext;
class AnalysisDialog;
struct PlotSource;

// The local date and time as the status bar shows when something was run.
std::string now_text();

// The About text: lines separated by a carriage return and one blank.
std::string about_text();

class DesktopShell : public QObject {
  Q_OBJECT
 public:
  // Start-up in the current directory: the INI file there (created empty when missing),
  // the preferences, the deck loaded last, the menu bar and the main window.
  explicit DesktopShell(platform::DesktopServices& desktop);
  ~DesktopShell() override;

  FrameWindow& frame() { return *frame_; }
  Application& app() { return *app_; }
  bool ended() const { return ended_; }

  // The menu commands.
  void open_deck();
  void edit_deck();
  void edit_measured_data();
  void show_report();
  void view_sensitivity_table();
  void view_check_findings();  // the full list of the findings of the check made at Load
  void edit_sensitivity_sets();
  void execute_deck();
  void edit_preferences();
  void about();
  void exit();
  // The "Analyses" menu: each dialog runs its analysis; a completed run's result opens in
  // the plot window.
  void uncertainty();
  void global_sensitivity();
  void calibrate();
  void allocate();
  void check_deck();

 signals:
  // The program is to end: "Exit", or a left double click in the main window.
  void end_requested();

 private:
  void start_session();
  void load_chosen_deck(const std::string& name);  // Load's steps after the file dialog, or a recent deck
  // After an analysis dialog closed: its results in the pane and the status bar; true when its
  // run completed.
  bool analysis_ran(AnalysisDialog& dialog);
  void show_deck_title();
  bool deck_loaded();
  AnalysisContext analysis_context();
  void show_result(PlotSource source);

  platform::DesktopServices& desktop_;
  std::unique_ptr<Application> app_;
  std::unique_ptr<FrameWindow> frame_;
  FileDialogBuffer buffer_;
  bool ended_ = false;
  std::string check_file_;  // the findings of the last Load's check, a file of the program's own
};

// The main program of the desktop: runs until the program is to end; returns the exit status.
int run_desktop_program(int argc, char** argv);

}  // namespace halveron::shell
