#pragma once
// The pane beside the plot and the main window that holds the results of the last analysis:
// the text the command line prints for it, and its warnings in a list of their own so that
// none is missed; both copied as text, its table copied as CSV for a spreadsheet. The user can
// hide it; the next analysis shows it again.

#include <QDockWidget>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace halveron::shell {

struct AnalysisReport {
  std::string title;                  // which analysis, on which deck
  std::string text;                   // as the command line prints it
  std::vector<std::string> warnings;  // each on a line of the list
  std::string csv;                    // the table the command line writes with --csv
};

class ResultsPane : public QDockWidget {
  Q_OBJECT
 public:
  explicit ResultsPane(QWidget* parent = nullptr);

  void show_report(const AnalysisReport& report);
  QString text() const;
  QStringList warnings() const;
  // The report and its warnings as one text, as the Copy button puts it on the clipboard.
  QString copied_text() const;
  // The analysis' table as CSV, as Copy CSV puts it on the clipboard (empty: none).
  QString csv() const { return csv_; }

 private:
  QString csv_;
  QPushButton* copy_csv_;
  QLabel* title_;
  QPlainTextEdit* text_;
  QListWidget* warnings_;
};

}  // namespace halveron::shell
