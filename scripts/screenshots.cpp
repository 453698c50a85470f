// Takes the README's pictures: loads the deck given on the command line into the
// desktop program, executes it, and saves the main window, the plot window with its
// bar, and the Preferences and Sensitivity dialogs as PNG files in the given folder; then
// each dialog of the Analyses menu, the plot window with the result of its run and the
// results pane; with a NETWORK, the plot window of its run on the path from its first
// tributary to the outlet. The frame fills the screen's free area. With a SUFFIX only the
// windows whose look depends on the screen are saved (the frame's pictures), their names
// ending in it.
// Usage: halveron_screenshots DECK OUTPUT_FOLDER [--network NETWORK] [--suffix SUFFIX]

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <iostream>

#include "engine/deck/parameter_distributions.h"
#include "shell/analysis_dialogs.h"
#include "shell/global_sensitivity_dialog.h"
#include "shell/desktop_shell.h"
#include "shell/plot_window.h"

namespace {

using halveron::platform::DesktopServices;

// The Qt services, except that the Load dialog is answered with the deck and no editor starts.
class TourServices : public DesktopServices {
 public:
  explicit TourServices(std::string deck) : qt_(halveron::platform::make_qt_desktop_services()), deck_(std::move(deck)) {}
  std::optional<std::string> choose_file(QWidget*, const halveron::platform::FileDialogRequest&) override { return deck_; }
  void load_next(std::string deck) { deck_ = std::move(deck); }
  bool run_and_wait(const std::string&, const std::vector<std::string>&) override { return true; }
  bool open_with_default_application(const std::string&) override { return true; }
  void print(QWidget*, const QImage&) override {}
  void about(QWidget* owner, const std::string& title, const std::string& text) override { qt_->about(owner, title, text); }
  bool confirm(QWidget*, const std::string&, const std::string&) override { return false; }  // the tour replaces nothing of the user

 private:
  std::unique_ptr<DesktopServices> qt_;
  std::string deck_;
};

QString suffix;  // empty: every picture; else the frame's pictures only, named NAME<suffix>.png

void save(QWidget& widget, const QString& path) {
  widget.grab().save(path);
  std::cout << "saved " << path.toStdString() << '\n';
}

// A picture of the frame (main window, plot window, results pane), whose look follows the screen.
void save_window(QWidget& widget, QString path) {
  if (!suffix.isEmpty()) path.replace(QStringLiteral(".png"), suffix + QStringLiteral(".png"));
  save(widget, path);
}

// A dialog, the same at any screen size: taken once, with every picture.
void save_dialog(QWidget& dialog, const QString& path) {
  if (suffix.isEmpty()) save(dialog, path);
}

// Saves the modal dialog once it is up, then leaves it with Cancel.
void when_dialog_up(const QString& path) {
  QTimer::singleShot(300, [path] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    save_dialog(*dialog, path);
    if (auto* cancel = dialog->findChild<QPushButton*>("id2")) cancel->click();
  });
}

// Once the plot window of an analysis is up: the mouse over the middle of its graph, the
// picture saved (and the results pane beside it, when `pane` is given), and the window left.
void when_plot_up(halveron::shell::FrameWindow& frame, const QString& path, const QString& pane = {}) {
  QTimer::singleShot(200, [&frame, path, pane] {
    auto* plot = frame.findChild<halveron::shell::PlotWindow*>();
    if (plot == nullptr || !plot->isVisible()) {
      when_plot_up(frame, path, pane);
      return;
    }
    plot->readout_at(plot->graph_rect().center());
    save_window(frame, path);
    if (!pane.isEmpty() && frame.results().isVisible()) save_window(frame.results(), pane);
    plot->button(1027)->click();
  });
}

// Fills the analysis dialog once it is up, saves it, and runs it; its result is saved next.
template <class Dialog>
void run_dialog(halveron::shell::FrameWindow& frame, const QString& dialog_path, const QString& plot_path,
                std::function<void(Dialog&)> fill, const QString& pane_path = {}) {
  QTimer::singleShot(300, [&frame, dialog_path, plot_path, fill, pane_path] {
    auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    fill(*dialog);
    save_dialog(*dialog, dialog_path);
    when_plot_up(frame, plot_path, pane_path);
    dialog->template findChild<QPushButton*>("run")->click();
  });
}

std::vector<halveron::engine::UncertainParameter> example_parameters() {
  std::vector<std::string> errors;
  auto distributions = halveron::engine::parse_distributions(
      "COXY lognormal 0 1.25\nCSET uniform -50 50\nSEDI lognormal 0 1.4\nREAER triangular -30 0 20\nTEMP normal 0 0.5\n",
      "example", errors);
  return distributions ? distributions->parameters : std::vector<halveron::engine::UncertainParameter>{};
}

void tour_analyses(halveron::shell::DesktopShell& shell, const QString& out) {
  namespace sh = halveron::shell;
  run_dialog<sh::UncertaintyDialog>(shell.frame(), out + "/uncertainty_dialog.png", out + "/uncertainty_plot_window.png",
                                    [](sh::UncertaintyDialog& d) {
                                      sh::UncertaintyForm f;
                                      f.request.distributions.parameters = example_parameters();
                                      f.request.runs = 300;
                                      f.csv = "cobb_river_uncertainty.csv";
                                      d.set_form(f);
                                    },
                                    out + "/results_pane.png");
  shell.uncertainty();
  run_dialog<sh::CalibrationDialog>(shell.frame(), out + "/calibration_dialog.png", out + "/calibration_plot_window.png",
                                    [](sh::CalibrationDialog& d) {
                                      sh::CalibrationForm f;
                                      f.request.parameters = {{"COXY", -90, 500}, {"SEDI", -90, 500}};
                                      f.out = "cobb_river_calibrated.dat";
                                      d.set_form(f);
                                    });
  shell.calibrate();
  run_dialog<sh::AllocationDialog>(shell.frame(), out + "/allocation_dialog.png", out + "/allocation_plot_window.png",
                                   [](sh::AllocationDialog& d) {
                                     sh::AllocationForm f;
                                     f.request.loads = {"LOAD@21", "LOAD@8"};
                                     f.file_standards = true;
                                     f.request.mos_percent = 10;
                                     f.out = "cobb_river_allocated.dat";
                                     d.set_form(f);
                                   });
  shell.allocate();
  run_dialog<sh::GlobalSensitivityDialog>(shell.frame(), out + "/global_sensitivity_dialog.png",
                                          out + "/global_sensitivity_plot_window.png", [](sh::GlobalSensitivityDialog& d) {
                                            sh::GlobalSensitivityForm f;
                                            f.spec = "cobb_river_rates.unc";
                                            f.request.runs = 512;
                                            f.csv = "cobb_river_indices.csv";
                                            d.set_form(f);
                                          });
  shell.global_sensitivity();
  QTimer::singleShot(300, [out] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    save_dialog(*dialog, out + "/check_dialog.png");
    if (auto* close = dialog->findChild<QPushButton*>("close")) close->click();
  });
  shell.check_deck();
}

// The network loaded and run; its plot window shows the path from the first tributary listed
// to the outlet, with the sensitivity curves of the first set.
void tour_network(halveron::shell::DesktopShell& shell, TourServices& services, const std::string& network, const QString& out) {
  services.load_next(network);
  shell.open_deck();
  QTimer::singleShot(500, [&shell, out] {
    auto* plot = shell.frame().findChild<halveron::shell::PlotWindow*>();
    if (plot == nullptr) return;
    if (auto* views = plot->findChild<QComboBox*>("views")) {
      for (int k = 0; k < views->count(); ++k)
        if (views->itemText(k).startsWith(QStringLiteral("path from"))) {
          views->setCurrentIndex(k);
          break;
        }
    }
    plot->readout_at(plot->graph_rect().center());
    save_window(shell.frame(), out + "/network_plot_window.png");
    plot->button(1027)->click();
  });
  shell.execute_deck();
}

}  // namespace

int main(int argc, char** argv) {
  std::string network;
  std::vector<std::string> words;
  for (int k = 1; k < argc; ++k) {
    const std::string word = argv[k];
    if (word == "--network" && k + 1 < argc) network = argv[++k];
    else if (word == "--suffix" && k + 1 < argc) suffix = QString::fromLocal8Bit(argv[++k]);
    else words.push_back(word);
  }
  if (words.size() != 2) {
    std::cerr << "usage: halveron_screenshots DECK OUTPUT_FOLDER [--network NETWORK] [--suffix SUFFIX]\n";
    return 2;
  }
  QApplication application(argc, argv);
  const QString out = QString::fromStdString(words[1]);
  TourServices services(words[0]);
  halveron::shell::DesktopShell shell(services);
  // The frame takes the screen's free area, as a maximised window would.
  shell.frame().setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  shell.frame().show();

  QTimer::singleShot(300, [&] {
    shell.open_deck();
    QTimer::singleShot(500, [&] {
      auto* plot = shell.frame().findChild<halveron::shell::PlotWindow*>();
      if (plot == nullptr) return;
      plot->readout_at(plot->graph_rect().center());
      save_window(shell.frame(), out + "/plot_window.png");
      plot->button(1027)->click();
    });
    shell.execute_deck();
    save_window(shell.frame(), out + "/main_window.png");
    when_dialog_up(out + "/preferences_dialog.png");
    shell.edit_preferences();
    when_dialog_up(out + "/sensitivity_dialog.png");
    shell.edit_sensitivity_sets();
    tour_analyses(shell, out);
    if (!network.empty()) tour_network(shell, services, network, out);
    QApplication::quit();
  });
  return QApplication::exec();
}
