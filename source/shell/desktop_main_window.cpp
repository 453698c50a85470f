#include "shell/desktop_main_window.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QMenuBar>
#include <QMouseEvent>

namespace halveron::shell {

TextWindow::TextWindow(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QPalette colours = palette();
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  setPalette(colours);
}

void TextWindow::line(std::string_view text) {
  appendPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TextWindow::clear() { QPlainTextEdit::clear(); }

void TextWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    emit double_clicked();
    return;
  }
  QPlainTextEdit::mouseDoubleClickEvent(event);
}

FrameWindow::FrameWindow()
    : stack_(new QStackedWidget(this)), text_(new TextWindow(stack_)), results_(new ResultsPane(this)) {
  stack_->addWidget(text_);
  setCentralWidget(stack_);
  addDockWidget(Qt::RightDockWidgetArea, results_);
  results_->hide();  // until an analysis has results
  update_frame_title(QString());
}

void FrameWindow::set_main_title(std::string_view title) {
  const QString cut = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())).left(79);
  text_->setWindowTitle(cut);
  if (stack_->currentWidget() == text_) update_frame_title(cut);
}

void FrameWindow::show_plot(QWidget* plot, const QString& title) {
  plot->setWindowTitle(title);
  stack_->addWidget(plot);
  stack_->setCurrentWidget(plot);
  menuBar()->setEnabled(false);
  update_frame_title(title);
}

void FrameWindow::hide_plot(QWidget* plot) {
  stack_->removeWidget(plot);
  stack_->setCurrentWidget(text_);
  menuBar()->setEnabled(true);
  update_frame_title(text_->windowTitle());
}

namespace {

// The user's settings of the desktop program (on Linux ~/.config/HALVERON/desktop.ini).
QSettings placement_settings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("HALVERON"), QStringLiteral("desktop"));
}

const QString kGeometryKey = QStringLiteral("frame/geometry");

}  // namespace

void FrameWindow::restore_placement() {
  const QByteArray saved = placement_settings().value(kGeometryKey).toByteArray();
  if (!saved.isEmpty() && restoreGeometry(saved)) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  const QSize size(std::min(room.width(), std::max(960, room.width() * 4 / 5)),
                   std::min(room.height(), std::max(640, room.height() * 4 / 5)));
  setGeometry(QRect(room.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

void FrameWindow::save_placement() const {
  QSettings settings = placement_settings();
  settings.setValue(kGeometryKey, saveGeometry());
  settings.sync();
}

void FrameWindow::closeEvent(QCloseEvent* event) {
  save_placement();
  QMainWindow::closeEvent(event);
}

void FrameWindow::update_frame_title(const QString& child_title) {
  setWindowTitle(child_title.isEmpty() ? QStringLiteral("HALVERON") : child_title + QStringLiteral(" - HALVERON"));
}

}  // namespace halveron::shell
