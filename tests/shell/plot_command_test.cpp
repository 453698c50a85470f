// `halveron plot`: the example deck drawn into an image on a machine without a display, and
// the arguments it refuses.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/painter_surface.h"
#include "cli/command_line.h"

namespace {

namespace fs = std::filesystem;

// The example deck with its measured data and parameter file, in a scratch directory.
struct ExampleDeck : ::testing::Test {
  // The process id and test name give each test a folder of its own, so tests run at the same time
  // do not overwrite each other's deck. It is built as a member initialiser, when gtest has
  // already set the current test, so SetUp finds it ready.
  fs::path dir = fs::temp_directory_path() /
                 ("plot_command_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    fs::create_directories(dir);
    for (const char* ext : {".dat", ".ovl", ".sen"}) {
      fs::copy_file(fs::path(HALVERON_SOURCE_DIR) / "examples" / (std::string("cobb_river") + ext),
                    dir / (std::string("cobb_river") + ext));
    }
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the built program in the scratch directory with no display at all.
  int plot(const std::string& args) {
    // Standard output and error both go to plot.log, which each call starts afresh, so a test that
    // wants the log must read it before it calls plot() again. The paths stand in single quotes,
    // which lets them hold spaces.
    std::string command = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                          HALVERON_BINARY + "' plot cobb_river.dat " + args + " >plot.log 2>&1";
    int status = std::system(command.c_str());
    // A program ended by a signal has no exit status; -1 keeps it from matching an expected 0 or
    // 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// These carry no alpha, while QImage::pixel() returns one in the top byte, so each comparison
// masks with 0xFFFFFF first.
constexpr QRgb kBlack = 0x000000, kLightGray = 0xC0C0C0, kBrightRed = 0xFF0000, kBrightBlue = 0x0000FF,
               kBrightGreen = 0x00FF00;

// Columns of the frame's inside, 1600 x 1000 pixels: the frame spans 0.07/1.16 to 1.07/1.16 of
// the width and 0.16/1.36 to 1.16/1.36 of the height.
constexpr int kLeft = 97, kRight = 1474, kTop = 118, kBottom = 852;

// Counts the columns that hold the colour at least once, so a steep curve counts no more than a
// flat one. The inset leaves out the frame's own lines: x runs from 99 to 1472, so the result is
// at most 1374.
int columns_with(const QImage& image, QRgb colour) {
  int columns = 0;
  for (int x = kLeft + 2; x < kRight - 1; ++x) {
    for (int y = kTop + 2; y < kBottom - 1; ++y) {
      if ((image.pixel(x, y) & 0xFFFFFF) == colour) {
        ++columns;
        break;
      }
    }
  }
  return columns;
}

TEST_F(ExampleDeck, DrawsTheDissolvedOxygenGraphWithoutADisplay) {
  // Markers off, so that every bright red pixel belongs to the predicted profile.
  ASSERT_EQ(plot("--set markflag=F --out do.png"), 0);
  // A file that cannot be loaded gives a null image of width 0, and the size assertions then stop
  // the test before it reads a pixel.
  QImage image(QString::fromStdString((dir / "do.png").string()));
  ASSERT_EQ(image.width(), 1600);
  ASSERT_EQ(image.height(), 1000);
  int black = 0, gray = 0;
  // The left edge lies at 0.07/1.16 of 1600, about 96.6, so the line may land on column 96 or 97
  // and either counts. Of the 724 rows looked at, more than 651 must be black.
  for (int y = kTop + 5; y < kBottom - 5; ++y) black += (image.pixel(kLeft - 1, y) & 0xFFFFFF) == kBlack ||
                                                        (image.pixel(kLeft, y) & 0xFFFFFF) == kBlack;
  EXPECT_GT(black, (kBottom - kTop - 10) * 9 / 10) << "left frame edge";
  // The grid line of 2 mg/L on the axis of 10 (the one of 5 lies under a standard).
  for (int x = kLeft + 5; x < kRight - 5; ++x) {
    bool g = false;
    // The frame runs from about 852.9 up to 117.6, so 2 on an axis of 10 lies at 852.9 - 0.2 x
    // 735.3, about 705.9. Three rows allow for rounding.
    for (int y : {704, 705, 706}) g = g || (image.pixel(x, y) & 0xFFFFFF) == kLightGray;
    gray += g;
  }
  EXPECT_GT(gray, (kRight - kLeft) * 3 / 4) << "grid line at 2";
  // More than 1308 of the 1374 columns must be red, which leaves room for small gaps but not for a
  // profile that stops early.
  EXPECT_GT(columns_with(image, kBrightRed), (kRight - kLeft) * 95 / 100) << "predicted profile across the river";
  EXPECT_EQ(columns_with(image, kBrightBlue), 1) << "only the segment boundary";
}

TEST_F(ExampleDeck, SensitivitySetAndDocumentFormats) {
  // With sgmtflag=F the blue segment boundary is gone, so wide blue and green counts can come only
  // from curves. Each must cover more than 1239 columns.
  ASSERT_EQ(plot("--set sensflag=T --sens-set 2 --set sgmtflag=F --out sens.png"), 0);
  QImage image(QString::fromStdString((dir / "sens.png").string()));
  EXPECT_GT(columns_with(image, kBrightBlue), (kRight - kLeft) * 9 / 10);
  EXPECT_GT(columns_with(image, kBrightGreen), (kRight - kLeft) * 9 / 10);

  // A set beyond the parameter file's is refused as soon as the file is read: nothing runs.
  fs::remove(dir / "cobb_river.out");
  // The set number is well formed, so the refusal depends on the count read from the .sen file
  // copied by SetUp.
  EXPECT_EQ(plot("--set sensflag=T --sens-set 4 --out sens.png"), 2) << "the parameter file has 3 sets";
  std::ifstream log(dir / "plot.log");
  std::stringstream text;
  text << log.rdbuf();
  // Comparing the whole log, not a part of it, also shows that nothing else was printed before the
  // refusal.
  EXPECT_EQ(text.str(), "halveron plot: sensitivity set 4 does not exist (the parameter file has 3)\n");
  EXPECT_FALSE(fs::exists(dir / "cobb_river.out"));
  EXPECT_EQ(plot("--record 1 --size 800x600 --out t.svg"), 0);
  EXPECT_GT(fs::file_size(dir / "t.svg"), 1000u);
  // Clears any report left by the successful plot above; otherwise the check below could not tell
  // whether the refused call had run.
  fs::remove(dir / "cobb_river.out");
  EXPECT_EQ(plot("--out sub/none.pdf"), 2) << "no such directory: refused before the run";
  EXPECT_FALSE(fs::exists(dir / "cobb_river.out"));
}

// Calls command_line in this process, without the fixture: no deck.dat is created, so the messages
// expected here concern the arguments and not a deck's contents.
TEST(PlotCommand, RefusedArguments) {
  struct Case {
    std::vector<const char*> args;
    const char* message;
  };
  // The values sit at or just past a limit where there is one, such as 0 and 41 for records 1 to
  // 40. Messages are matched as substrings, so some rows give only their beginning.
  const Case cases[] = {
      {{"deck.dat", "--out", "do.gif"}, "unknown image format"},
      {{"deck.dat", "--out", "do"}, "unknown image format"},
      {{"deck.dat"}, "--out FILE is required"},
      {{"deck.dat", "--record", "41", "--out", "do.png"}, "invalid value '41' of --record (a plot record from 1 to 40)"},
      {{"deck.dat", "--record", "0", "--out", "do.png"}, "invalid value '0' of --record"},
      {{"deck.dat", "--record", "5x", "--out", "do.png"}, "invalid value '5x' of --record"},
      {{"deck.dat", "--sens-set", "0", "--out", "do.png"}, "invalid value '0' of --sens-set"},
      {{"deck.dat", "--size", "1600", "--out", "do.png"}, "invalid value '1600' of --size"},
      {{"deck.dat", "--size", "10x10", "--out", "do.png"},
       "invalid value '10x10' of --size (WxH, each from 100 to 20000 pixels)"},
      {{"deck.dat", "--sens-set", "2", "--out", "do.png"}, "--sens-set needs the sensitivity analysis on"},
      {{"deck.dat", "--set", "predcolr=purple", "--out", "do.png"},
       "bad value 'purple' for predcolr (expected one of: black, bright blue,"},
      {{"deck.dat", "--jobs", "1025", "--out", "do.png"}, "invalid value '1025' of --jobs"},
      {{"deck.dat", "--out"}, "--out needs a value"},
      {{"deck.dat", "--profiles", "p.csv", "--out", "do.png"}, "unknown option '--profiles'"},
      {{"deck.dat", "--frobnicate", "--out", "do.png"}, "unknown option '--frobnicate'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<char*> argv = {const_cast<char*>("halveron"), const_cast<char*>("plot")};
    // The cast only fits the char** parameter. The strings are literals, so command_line must not
    // write through these pointers.
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    std::ostringstream out, err;
    EXPECT_EQ(halveron::cli::command_line(static_cast<int>(argv.size()), argv.data(), out, err), 2) << c.message;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

}  // namespace
