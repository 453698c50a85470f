#pragma once
// The frame window of the desktop program: the menu bar, the white main window
// that shows the text lines of runs and commands, and the place where the plot
// window is shown over the main window while a graph is up.

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <string>
#include <string_view>
#include <vector>

#include "model/run.h"
#include "shell/results_pane.h"

class QLabel;
class QToolButton;

namespace halveron::shell {

// The main window: read-only black text on bright white, one line per message.
// A left double click inside it asks the program to end.
class TextWindow : public QPlainTextEdit, public model::MessageSink {
  Q_OBJECT
 public:
  explicit TextWindow(QWidget* parent = nullptr);
  void line(std::string_view text) override;
  void clear() override;

 signals:
  void double_clicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The frame window: the main window, the results pane, and a status bar with what was last
// run, when, and the files it wrote, and the decks loaded recently.
class FrameWindow : public QMainWindow {
  Q_OBJECT
 public:
  FrameWindow();
  TextWindow& text_window() { return *text_; }
  // The dock beside the main window and the plot with the results of the last analysis.
  ResultsPane& results() { return *results_; }

  // The main window's title: the deck path, cut to 79 characters.
  void set_main_title(std::string_view title);
  QString main_title() const { return text_->windowTitle(); }

  // Shows `plot` over the main window, filling the client area, with its own title;
  // the menu bar is disabled meanwhile so that no command starts inside the plot.
  void show_plot(QWidget* plot, const QString& title);
  void hide_plot(QWidget* plot);

  // Size and position as the last session left them; at the first start (or when they no
  // longer fit a screen) 80 per cent of the screen, at least 960 by 640, centred. They are
  // kept in the user's settings, not in the INI file, whose lines stay as they are.
  void restore_placement();
  void save_placement() const;

  // The status bar: `what` was run (e.g. "Uncertainty of /rivers/cobb.dat") at `when` (the
  // clock's time of day) and wrote `files` (whole paths; the bar shows their names).
  void set_last_run(const std::string& what, const std::string& when, const std::vector<std::string>& files);
  QString last_run() const;
  // The decks loaded recently, the last first, kept with the window's placement in the user's
  // settings; at most kRecentDecks.
  static constexpr int kRecentDecks = 8;
  void note_recent_deck(const std::string& path);
  QStringList recent_decks() const;
  QToolButton& recent_button() { return *recent_; }

 signals:
  void recent_deck_chosen(const QString& path);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void update_frame_title(const QString& child_title);
  void fill_recent_menu();
  QStackedWidget* stack_;
  QLabel* last_run_;
  QToolButton* recent_;
  TextWindow* text_;
  ResultsPane* results_;
};

}  // namespace halveron::shell
