/*
 * Gives the rest of the program its desktop services through Qt: file choice, running another
 * program, opening and printing, message boxes. Callers pass and receive standard strings, taken
 * as UTF-8, and reach the class only through the factory function at the end. The service object
 * holds no state of its own; a dialog is built inside the call that needs it and blocks that call
 * until the user answers.
 */
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include "platform/desktop_services.h"

namespace halveron::platform {

namespace {

// ".DAT files (*.dat *.f)": the filter as the Qt file dialog writes it.
QString filter_text(const FileFilter& filter) {
  QString patterns = QString::fromStdString(filter.patterns);
  // Patterns arrive separated by semicolons but Qt lists them with blanks, so "*.dat;*.f" becomes
  // "*.dat *.f" between the parentheses.
  patterns.replace(';', ' ');
  return QString::fromStdString(filter.text) + " (" + patterns + ")";
}

// Swallows what the user does with mouse, keyboard, wheel or touch.
class InputDropper : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      // Shortcuts arrive as events of their own, so dropping key presses alone would still let a
      // menu shortcut start a command.
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
        return true;
      default:
        // Everything else, such as paint and timer events, goes on to its receiver.
        return false;
    }
  }
};

class QtDesktopServices : public DesktopServices {
 public:
  std::optional<std::string> choose_file(QWidget* owner, const FileDialogRequest& request) override {
    QFileDialog dialog(owner, QString::fromStdString(request.title));
    QStringList filters;
    for (const FileFilter& f : request.filters) filters << filter_text(f);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
    // A name typed without a suffix gets this one: "run" comes back as "run.dat".
    dialog.setDefaultSuffix("dat");
    dialog.setFileMode(QFileDialog::AnyFile);  // the file itself need not exist
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // An existing file is returned without a question, so asking before overwriting is left to the
    // caller.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (!request.initial_name.empty()) dialog.selectFile(QString::fromStdString(request.initial_name));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
  }

  bool run_and_wait(const std::string& program, const std::vector<std::string>& arguments) override {
    QStringList args;
    for (const std::string& a : arguments) args << QString::fromStdString(a);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QString::fromStdString(program), args);
    // Waits without a time limit; false means the program could not be started. Its exit status is
    // not reported: once started, the result is true however it ends.
    if (!process.waitForStarted(-1)) return false;
    // The windows keep repainting while the editor runs, but clicks and keys given to them
    // meanwhile are dropped, not kept for later: no command may start from them.
    QEventLoop wait;
    QObject::connect(&process, &QProcess::finished, &wait, &QEventLoop::quit);
    // A short-lived program may already have finished during waitForStarted, its signal gone
    // before the connection; entering the loop then would wait forever.
    if (process.state() != QProcess::NotRunning) {
      InputDropper dropper;
      // Installed on the application object, the filter sees events before the window they are
      // meant for.
      QCoreApplication::instance()->installEventFilter(&dropper);
      wait.exec();
      QCoreApplication::instance()->removeEventFilter(&dropper);
    }
    return true;
  }

  bool open_with_default_application(const std::string& path) override {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  }

  void print(QWidget* owner, const QImage& picture) override {
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog opens, so it is only the starting choice; a square picture goes
    // landscape.
    printer.setPageOrientation(picture.width() >= picture.height() ? QPageLayout::Landscape
                                                                   : QPageLayout::Portrait);
    QPrintDialog dialog(&printer, owner);
    if (dialog.exec() != QDialog::Accepted) return;
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    QSize size = picture.size();
    // The largest size of the picture's proportions that fits the page: 2000 x 1000 on a page of
    // 4000 x 3000 gives 4000 x 2000.
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    // With the window equal to the picture, painter coordinates are picture pixels, and the
    // viewport stretches them to the size above, from the page's top left corner.
    painter.setWindow(picture.rect());
    painter.drawImage(0, 0, picture);
  }

  void about(QWidget* owner, const std::string& title, const std::string& text) override {
    QString lines = QString::fromStdString(text);
    lines.replace(QStringLiteral("\r "), QStringLiteral("\n"));  // the About text breaks lines with CR and a blank
    QMessageBox::about(owner, QString::fromStdString(title), lines);
  }

  bool confirm(QWidget* owner, const std::string& title, const std::string& question) override {
    // No is the default button, so a stray Enter does not confirm.
    return QMessageBox::question(owner, QString::fromStdString(title), QString::fromStdString(question),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  }
};

}  // namespace

std::unique_ptr<DesktopServices> make_qt_desktop_services() { return std::make_unique<QtDesktopServices>(); }

}  // namespace halveron::platform
