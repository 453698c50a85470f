// "Capture" in the plot window: image.bmp is written whole, or the main window is told.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/plot_window.h"

namespace {

namespace fs = std::filesystem;
using halveron::shell::PlotSource;
using halveron::shell::PlotWindow;

// Drives a real plot window through two presses of its capture button and compares the disk with
// what the window reports. A PlotSource hands the window its drawing, the capture path and a
// message callback that collects lines, while the desktop services passed in decline every
// request. The path is free at the first press and held by a directory at the second.
constexpr int kCapture = 1062;

class NoDesktop : public halveron::platform::DesktopServices {
 public:
  std::optional<std::string> choose_file(QWidget*, const halveron::platform::FileDialogRequest&) override { return {}; }
  bool run_and_wait(const std::string&, const std::vector<std::string>&) override { return false; }
  bool open_with_default_application(const std::string&) override { return false; }
  void print(QWidget*, const QImage&) override {}
  void about(QWidget*, const std::string&, const std::string&) override {}
};

void ensure_application() {
  if (QApplication::instance() != nullptr) return;
  // QApplication keeps referring to argc and argv, so both are static and live as long as the
  // application.
  static int argc = 1;
  static char name[] = "shell_tests";
  static char* argv[] = {name, nullptr};
  // Qt picks its platform while the application is constructed, so this has to come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
}

TEST(RobustCapture, TheImageIsWrittenWholeOrTheWindowIsTold) {
  ensure_application();
  const fs::path dir = fs::temp_directory_path() / ("robust_capture_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path image = dir / "image.bmp";

  NoDesktop desktop;
  std::vector<std::string> lines;
  PlotSource source;
  source.draw = [](halveron::graphics::DrawingSurface& s, int) {
    s.clear();
    s.set_window(0, 0, 1, 1);
    s.move_to(0, 0);
    s.line_to(1, 1);
  };
  source.capture_path = image.string();
  source.message = [&lines](std::string_view line) { lines.emplace_back(line); };
  PlotWindow window(desktop, source);
  window.resize(400, 300);
  window.redraw();

  window.press_button(kCapture);
  std::ifstream in(image, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  // The usual BMP headers take 14 + 40 = 54 bytes, so a longer file holds pixels as well.
  EXPECT_GT(bytes.size(), 54u);
  EXPECT_TRUE(lines.empty());

  // A name taken by a directory: nothing is written, and the window says so.
  fs::remove(image);
  fs::create_directories(image);
  window.press_button(kCapture);
  // Comparing the whole vector also catches a message told twice.
  EXPECT_EQ(lines, std::vector<std::string>{" ***** CANNOT WRITE FILE " + image.string()});
  EXPECT_TRUE(fs::is_directory(image));

  fs::remove_all(dir);
}

}  // namespace
