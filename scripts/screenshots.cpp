// Takes the README's pictures: loads the deck given on the command line into the
// desktop program, executes it, and saves the main window, the plot window with its
// bar, and the Preferences and Sensitivity dialogs as PNG files in the given folder.
// Usage: halveron_screenshots DECK OUTPUT_FOLDER

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <iostream>

#include "shell/desktop_shell.h"
#include "shell/plot_window.h"

namespace {

using halveron::platform::DesktopServices;

// The Qt services, except that the Load dialog is answered with the deck and no editor starts.
class TourServices : public DesktopServices {
 public:
  explicit TourServices(std::string deck) : qt_(halveron::platform::make_qt_desktop_services()), deck_(std::move(deck)) {}
  std::optional<std::string> choose_file(QWidget*, const halveron::platform::FileDialogRequest&) override { return deck_; }
  bool run_and_wait(const std::string&, const std::vector<std::string>&) override { return true; }
  bool open_with_default_application(const std::string&) override { return true; }
  void print(QWidget*, const QImage&) override {}
  void about(QWidget* owner, const std::string& title, const std::string& text) override { qt_->about(owner, title, text); }

 private:
  std::unique_ptr<DesktopServices> qt_;
  std::string deck_;
};

void save(QWidget& widget, const QString& path) {
  widget.grab().save(path);
  std::cout << "saved " << path.toStdString() << '\n';
}

// Saves the modal dialog once it is up, then leaves it with Cancel.
void when_dialog_up(const QString& path) {
  QTimer::singleShot(300, [path] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    save(*dialog, path);
    if (auto* cancel = dialog->findChild<QPushButton*>("id2")) cancel->click();
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: halveron_screenshots DECK OUTPUT_FOLDER\n";
    return 2;
  }
  QApplication application(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[2]);
  TourServices services(argv[1]);
  halveron::shell::DesktopShell shell(services);
  shell.frame().resize(1400, 900);
  shell.frame().show();

  QTimer::singleShot(300, [&] {
    shell.LOAD();
    QTimer::singleShot(500, [&] {
      auto* plot = shell.frame().findChild<halveron::shell::PlotWindow*>();
      if (plot == nullptr) return;
      save(shell.frame(), out + "/plot_window.png");
      plot->button(1027)->click();
    });
    shell.XQT();
    save(shell.frame(), out + "/main_window.png");
    when_dialog_up(out + "/preferences_dialog.png");
    shell.WINPREF();
    when_dialog_up(out + "/sensitivity_dialog.png");
    shell.WINSENS();
    QApplication::quit();
  });
  return QApplication::exec();
}
