#include "shell/desktop_main_window.h"

#include <QFontDatabase>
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

FrameWindow::FrameWindow() : stack_(new QStackedWidget(this)), text_(new TextWindow(stack_)) {
  stack_->addWidget(text_);
  setCentralWidget(stack_);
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

void FrameWindow::update_frame_title(const QString& child_title) {
  setWindowTitle(child_title.isEmpty() ? QStringLiteral("HALVERON") : child_title + QStringLiteral(" - HALVERON"));
}

}  // namespace halveron::shell
