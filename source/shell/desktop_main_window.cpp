/*
 * Builds the frame of the desktop program around its text window and plots. A stack holds the text
 * window permanently and a plot while one is shown; the current widget decides whose title the
 * frame carries. The status bar takes the last run and a button with the recent decks. Placement
 * and recent decks live in one settings file, opened anew for each read or write, so no copy of
 * them is held in the window.
 */
#include "shell/desktop_main_window.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QMenuBar>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolButton>

namespace halveron::shell {

// The colours go into the widget's own palette so that a dark desktop theme does not change them;
// the fixed-pitch font without wrapping keeps columns of text aligned.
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

// The base class is named because an unqualified call would enter this override again without end.
void TextWindow::clear() { QPlainTextEdit::clear(); }

void TextWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    emit double_clicked();
    // Returning here keeps the base class from also selecting the word under the pointer.
    return;
  }
  QPlainTextEdit::mouseDoubleClickEvent(event);
}

// Members are initialised in the order of their declaration, so stack_ exists before text_ takes
// it as parent.
FrameWindow::FrameWindow()
    : stack_(new QStackedWidget(this)),
      last_run_(new QLabel),
      recent_(new QToolButton),
      text_(new TextWindow(stack_)),
      results_(new ResultsPane(this)) {
  stack_->addWidget(text_);
  setCentralWidget(stack_);
  addDockWidget(Qt::RightDockWidgetArea, results_);
  results_->hide();  // until an analysis has results
  last_run_->setObjectName(QStringLiteral("last_run"));
  last_run_->setText(QStringLiteral("Nothing run yet"));
  recent_->setObjectName(QStringLiteral("recent_decks"));
  recent_->setText(QStringLiteral("Recent Decks"));
  recent_->setPopupMode(QToolButton::InstantPopup);
  recent_->setMenu(new QMenu(recent_));
  statusBar()->addWidget(last_run_, 1);
  statusBar()->addPermanentWidget(recent_);
  // Needs the menu set above, since the entries go into recent_->menu().
  fill_recent_menu();
  update_frame_title(QString());
}

void FrameWindow::set_main_title(std::string_view title) {
  // The cut is made after decoding, so it counts characters of the QString and cannot split a
  // two-byte UTF-8 letter.
  const QString cut = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())).left(79);
  text_->setWindowTitle(cut);
  // With a plot up only the text window's own title changes; hide_plot puts it in the frame later.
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
  // removeWidget does not delete the plot; it stays a child of the stack until it is deleted or
  // the stack goes.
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
const QString kRecentKey = QStringLiteral("frame/recent_decks");

}  // namespace

void FrameWindow::set_last_run(const std::string& what, const std::string& when, const std::vector<std::string>& files) {
  QString text = QString::fromStdString(what) + QStringLiteral(" at ") + QString::fromStdString(when);
  QStringList names, paths;
  for (const std::string& f : files) {
    names << QFileInfo(QString::fromStdString(f)).fileName();
    paths << QString::fromStdString(f);
  }
  text += names.isEmpty() ? QStringLiteral(": no file written") : QStringLiteral(": wrote ") + names.join(QStringLiteral(", "));
  last_run_->setText(text);
  last_run_->setToolTip(paths.join('\n'));
}

QString FrameWindow::last_run() const { return last_run_->text(); }

void FrameWindow::note_recent_deck(const std::string& path) {
  if (path.empty()) return;
  QStringList decks = recent_decks();
  const QString deck = QString::fromStdString(path);
  // A deck already listed moves to the front instead of appearing twice: A, B, C becomes C, A, B
  // when C is loaded. Paths are compared as text, so two spellings of one file make two entries.
  decks.removeAll(deck);
  decks.prepend(deck);
  while (decks.size() > kRecentDecks) decks.removeLast();
  QSettings settings = placement_settings();
  settings.setValue(kRecentKey, decks);
  settings.sync();
  fill_recent_menu();
}

QStringList FrameWindow::recent_decks() const { return placement_settings().value(kRecentKey).toStringList(); }

void FrameWindow::fill_recent_menu() {
  QMenu* menu = recent_->menu();
  menu->clear();
  const QStringList decks = recent_decks();
  for (const QString& deck : decks) {
    QAction* action = menu->addAction(deck);
    connect(action, &QAction::triggered, this, [this, deck] { emit recent_deck_chosen(deck); });
  }
  recent_->setEnabled(!decks.isEmpty());
}

void FrameWindow::restore_placement() {
  const QByteArray saved = placement_settings().value(kGeometryKey).toByteArray();
  if (!saved.isEmpty() && restoreGeometry(saved)) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  // On a screen with 1920 by 1040 free this gives 1536 by 832. With 1000 by 700 free, 80 per cent
  // would be 800 by 560, so the minimum of 960 by 640 applies; the outer min keeps the frame
  // inside a still smaller screen.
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
