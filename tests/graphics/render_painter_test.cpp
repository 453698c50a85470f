// The painter surface: a graph drawn into image and document files, checked by its pixels.

#include <fstream>
#include <iterator>
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <filesystem>

#include <sys/stat.h>

#include "platform/painter_surface.h"
#include "render_scene.h"

namespace halveron::graphics::test {
namespace {

namespace fs = std::filesystem;

// True when a pixel of `colour` lies within one pixel of (x, y).
bool colour_near(const QImage& image, double x, double y, QRgb colour) {
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      int px = static_cast<int>(std::lround(x)) + dx, py = static_cast<int>(std::lround(y)) + dy;
      if (image.valid(px, py) && (image.pixel(px, py) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    }
  }
  return false;
}

struct PainterFixture : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("render_painter_" + std::to_string(::getpid()));
  Scene sc;
  void SetUp() override {
    fs::create_directories(dir);
    sc.river(0.0f, 20.0f, 21);
    for (int i = 1; i <= 21; ++i) sc.g->plot_data(5, i) = 3.0f + 0.2f * static_cast<float>(i);
    sc.opt.titlflag = sc.opt.dateflag = sc.opt.fileflag = true;
    sc.opt.version = "HALVERON Version 1.15";
    sc.opt.runstamp = "09:41 03/14/2026";
    sc.opt.datafile = "/data/deck.txt";
  }
  void TearDown() override { fs::remove_all(dir); }
  bool draw(const fs::path& file, std::string& error) {
    return platform::draw_to_file(file.string(), 1001, 801,
                                  [&](graphics::DrawingSurface& s) { draw_graph(5, *sc.g, sc.obs, sc.opt, s); }, error);
  }
};

TEST_F(PainterFixture, PngShowsFrameGridAndProfileInTheirColours) {
  std::string error;
  ASSERT_TRUE(draw(dir / "do.png", error)) << error;
  QImage image(QString::fromStdString((dir / "do.png").string()));
  ASSERT_EQ(image.width(), 1001);
  ASSERT_EQ(image.height(), 801);
  // World to pixel as the graph sets it: u from -(XMAX + 0.07 R) to -(XMIN - 0.09 R), v from
  // -0.2 YTOP to 1.16 YTOP, over pixels 0..1000 and 800..0.
  double xmax = 20 * 1.609, r = xmax, ytop = 10;
  auto x = [&](double km) { return (-km + xmax + 0.07 * r) / (1.16 * r) * 1000; };
  auto y = [&](double v) { return (1.16 * ytop - v) / (1.36 * ytop) * 800; };
  EXPECT_TRUE(colour_near(image, x(xmax), y(2.5), qRgb(0, 0, 0))) << "left frame edge";
  EXPECT_TRUE(colour_near(image, x(xmax / 2), y(0), qRgb(0, 0, 0))) << "bottom frame edge";
  EXPECT_TRUE(colour_near(image, x(xmax * 0.3), y(1.0), qRgb(192, 192, 192))) << "grid line at 1";
  // The profile rises from 3.2 downstream to 7.2 upstream; at 10 miles it is 5.2.
  EXPECT_TRUE(colour_near(image, x(10 * 1.609), y(5.2), qRgb(255, 0, 0))) << "predicted profile";
  EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu) << "white background";
  // Some text was drawn above the frame (the header, title and extremes).
  int dark = 0;
  for (int px = 0; px < 1000; ++px) {
    for (int py = 0; py < static_cast<int>(y(ytop)) - 5; ++py) dark += qGray(image.pixel(px, py)) < 100;
  }
  EXPECT_GT(dark, 200);
}

TEST_F(PainterFixture, DocumentFormatsAndUnknownExtension) {
  std::string error;
  for (const char* name : {"do.svg", "do.pdf", "DO.BMP"}) {
    ASSERT_TRUE(draw(dir / name, error)) << name << ": " << error;
    EXPECT_GT(fs::file_size(dir / name), 1000u) << name;
  }
  // No stamp of the second it was written: the same graph makes the same PDF.
  std::ifstream pdf(dir / "do.pdf", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(pdf)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("/CreationDate"), std::string::npos);
  EXPECT_NE(bytes.find("%%EOF"), std::string::npos);
  EXPECT_FALSE(draw(dir / "do.gif", error));
  EXPECT_NE(error.find("unknown image format"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "do.gif"));
  EXPECT_FALSE(draw(dir / "missing_dir" / "do.png", error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
}

// A filled polygon covers its inside and nothing beyond; a dashed line made of many short
// segments still shows gaps, since its dashes run on from one segment to the next.
TEST(PainterSurface, FilledPolygonAndDashesAcrossShortSegments) {
  platform::GuiSession gui;
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    platform::PainterSurface surface(painter, 200, 100);
    surface.set_window(0, 0, 199, 99);
    surface.set_rgb_colour(graphics::rgb(0, 0, 255));
    const graphics::WorldPoint triangle[3] = {{10, 10}, {90, 10}, {10, 90}};
    surface.filled_polygon(triangle);
    surface.set_rgb_colour(graphics::rgb(255, 0, 0));
    surface.set_line_style(graphics::LineStyle::dashed);
    surface.move_to(100, 50);
    for (int u = 101; u <= 190; ++u) surface.line_to(u, 50);  // 1-pixel segments
  }
  auto is = [&](int x, int v, QRgb colour) { return (image.pixel(x, 99 - v) & 0xFFFFFF) == (colour & 0xFFFFFF); };
  EXPECT_TRUE(is(20, 20, qRgb(0, 0, 255))) << "inside";
  EXPECT_TRUE(is(80, 80, qRgb(255, 255, 255))) << "beyond the long side";
  int red = 0, white = 0;
  for (int x = 105; x <= 185; ++x) (is(x, 50, qRgb(255, 0, 0)) ? red : white) += 1;
  EXPECT_GT(red, 30);
  EXPECT_GT(white, 15);
}

TEST(PainterSurface, FontsAreFittedToTheRequestedCellHeight) {
  platform::GuiSession gui;
  QImage image(200, 100, QImage::Format_RGB32);
  QPainter painter(&image);
  platform::PainterSurface surface(painter, 200, 100);
  for (int height : {17, 10}) {
    for (bool bold : {false, true}) {
      surface.set_font("Courier New", height, bold);
      EXPECT_NEAR(surface.font_cell_height(), height, 0.75) << height << (bold ? " bold" : "");
    }
  }
}

// An image replaces the old file only when complete, with the usual permissions, and leaves no
// scratch file; a drawing that cannot be written leaves the old file untouched.
TEST_F(PainterFixture, ImagesReplaceTheOldFileWholeAndLeaveNoScratch) {
  std::string error;
  const fs::path png = dir / "do.png";
  { std::FILE* f = std::fopen(png.string().c_str(), "wb"); std::fputs("old", f); std::fclose(f); }
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(draw(png, error)) << error;
  ::umask(mask);
  EXPECT_FALSE(QImage(QString::fromStdString(png.string())).isNull());
  EXPECT_EQ(fs::status(png).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1) << "a scratch file was left behind";
  EXPECT_FALSE(draw(dir / "missing" / "do.svg", error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

}  // namespace
}  // namespace halveron::graphics::test
