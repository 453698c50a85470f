/*
 * Shows one analysis report at a time in a dock: a title, read-only text, a list of warnings and
 * two copy buttons. Each new report replaces the last one completely. The title, text and warnings
 * are kept only in their widgets and read back from there for copying, while the CSV table has no
 * widget and is held as a string.
 */
#include "shell/results_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halveron::shell {

// The widgets are created without a parent; the layouts hand them to body, and setWidget hands
// body to the dock, which then deletes them all.
ResultsPane::ResultsPane(QWidget* parent)
    : QDockWidget(QStringLiteral("Results"), parent),
      copy_csv_(new QPushButton(QStringLiteral("Copy CSV"))),
      title_(new QLabel),
      text_(new QPlainTextEdit),
      warnings_(new QListWidget) {
  setObjectName(QStringLiteral("results"));
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  title_->setWordWrap(true);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The command line's tables line up in columns only in a fixed-width font.
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text_->setObjectName(QStringLiteral("report"));
  warnings_->setObjectName(QStringLiteral("warnings"));
  warnings_->setMaximumHeight(120);
  auto* copy = new QPushButton(QStringLiteral("Copy"));
  copy->setObjectName(QStringLiteral("copy"));
  connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(copied_text()); });
  copy_csv_->setObjectName(QStringLiteral("copy_csv"));
  copy_csv_->setToolTip(QStringLiteral("The table the command line writes with --csv"));
  copy_csv_->setEnabled(false);
  connect(copy_csv_, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(csv_); });
  layout->addWidget(title_);
  layout->addWidget(text_, 1);
  layout->addWidget(new QLabel(QStringLiteral("Warnings")));
  layout->addWidget(warnings_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(copy_csv_);
  buttons->addWidget(copy);
  layout->addLayout(buttons);
  setWidget(body);
}

void ResultsPane::show_report(const AnalysisReport& report) {
  title_->setText(QString::fromStdString(report.title));
  text_->setPlainText(QString::fromStdString(report.text));
  warnings_->clear();
  for (const std::string& w : report.warnings) warnings_->addItem(QString::fromStdString(w));
  // The placeholder is an ordinary list item, so warnings() and the copied text contain it as
  // well.
  if (report.warnings.empty()) warnings_->addItem(QStringLiteral("(none)"));
  csv_ = QString::fromStdString(report.csv);
  copy_csv_->setEnabled(!csv_.isEmpty());
  // show() brings the pane back if the user closed it, and raise() puts it in front when it shares
  // its place with other docks.
  show();
  raise();
}

QString ResultsPane::text() const { return text_->toPlainText(); }

QStringList ResultsPane::warnings() const {
  QStringList lines;
  for (int k = 0; k < warnings_->count(); ++k) lines << warnings_->item(k)->text();
  return lines;
}

// Exactly one blank line precedes the warnings when the text ends with one newline or none,
// because the missing newline is added first.
QString ResultsPane::copied_text() const {
  QString all = title_->text() + "\n\n" + text();
  if (!all.endsWith('\n')) all += '\n';
  return all + "\nWarnings:\n" + warnings().join('\n') + '\n';
}

}  // namespace halveron::shell
