// No text of a graph covers another, nor leaves the window, at any size from 800 x 500 to
// 3840 x 2160: boxes measured with the surface's own font metrics, the recording surface's
// and the painter's.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/painter_surface.h"
#include "records/record.h"
#include "render_scene.h"

namespace halveron::graphics::test {
namespace {

struct PixelBox {
  double x0, y0, x1, y1;
  std::string text;
};

// The box of every text drawn, in pixels (y down), without leading and trailing blanks,
// measured by `metrics` in the font of each call.
std::vector<PixelBox> text_boxes(const RecordingSurface& drawn, int width, int height, DrawingSurface& metrics) {
  const DrawCall w = drawn.of(DrawOp::set_window).at(0);
  const double sx = (width - 1) / (w.c - w.a), sy = (height - 1) / (w.d - w.b);
  std::vector<PixelBox> boxes;
  for (const DrawCall& c : drawn.of(DrawOp::draw_text)) {
    const std::size_t first = c.text.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    const std::size_t last = c.text.find_last_not_of(' ');
    metrics.set_font("Courier New", c.font_height, c.bold);
    const double before = metrics.text_width(c.text.substr(0, first));
    const double ink = metrics.text_width(c.text.substr(first, last + 1 - first));
    const double h = metrics.font_cell_height();
    const double x = (c.a - w.a) * sx, y = (w.d - c.b) * sy;
    if (c.rotation == 900) {
      boxes.push_back({x, y - before - ink, x + h, y - before, c.text});
    } else {
      boxes.push_back({x + before, y, x + before + ink, y + h, c.text});
    }
  }
  return boxes;
}

bool overlap(const PixelBox& a, const PixelBox& b) {
  constexpr double kHair = 0.01;
  return a.x0 < b.x1 - kHair && b.x0 < a.x1 - kHair && a.y0 < b.y1 - kHair && b.y0 < a.y1 - kHair;
}

// A 30-mile river like the example's, with two sensitivity curves, every header flag, a long
// path and a title of 80 columns.
void example_like(Scene& sc) {
  sc.river(0.0f, 30.0f, 61);
  for (int i = 1; i <= 61; ++i) {
    const float x = static_cast<float>(i - 1) / 60.0f;
    sc.g->plot_data(5, i) = 6.8f - 2.0f * x * (1 - x);
    sc.g->plot_data(31, i) = 211.0f - 150.0f * x;
    sc.g->plot_data(37, i) = 12310.0f - 12040.0f * x;
    sc.g->plot_data(38, i) = 27.3f * (1 - x);
    sc.g->plot_data(24, i) = 2.4f;
    sc.g->plot_data(1, i) = 27.5f;
    for (int c = 1; c <= 2; ++c) {
      for (int r : {1, 5, 24, 31, 37, 38}) sc.g->sens_curve(r, i, c) = sc.g->plot_data(r, i) * (c == 1 ? 1.1f : 0.9f);
    }
  }
  sc.g->curve_value[1] = 10.0f;
  sc.g->curve_value[2] = -10.0f;
  sc.g->plot_title = "COBB RIVER, FALL LINE TO THE BAY: SUMMER LOW FLOW, TWO PLANTS AND AN INTAKE 7Q10";
  sc.opt.parcode = "COXY    ";
  sc.opt.sensflag = true;
  sc.opt.titlflag = sc.opt.dateflag = sc.opt.fileflag = true;
  sc.opt.version = "HALVERON Version 1.15";
  sc.opt.runstamp = "09:41 03/14/2026";
  sc.opt.datafile = "/home/engineer/projects/cobb river study/decks/summer low flow/cobb_river.dat";
  // Stations close together, one at the top of the axis, and markers and boundaries near them.
  MeasuredData& o = sc.obs;
  const float km[] = {2.0f, 3.0f, 4.0f, 20.0f, 47.5f};
  for (float at : km) {
    const int k = ++o.n_stations;
    o.station_label[k] = records::fixed("STATION" + std::to_string(k), 30);
    o.station_km[k] = at;
    for (int r : {1, 5, 24, 31, 37, 38}) {
      o.meas_present(r, k) = 1;
      o.meas_mean(r, k) = sc.g->plot_data(r, 1 + static_cast<int>(at / 48.27f * 60.0f));
      o.meas_min(r, k) = o.meas_mean(r, k) * 0.9f;
      o.meas_max(r, k) = o.meas_mean(r, k) * (k == 5 ? 1.4f : 1.1f);
    }
  }
  o.n_markers = 2;
  o.marker_km[1] = 3.5f;
  o.marker_label[1] = records::fixed("Port Cobb Sewage Treatment Plant", 40);
  o.marker_km[2] = 19.0f;
  o.marker_label[2] = records::fixed("Ashford STP", 40);
  o.n_boundaries = 1;
  o.boundary_km[1] = 3.9f;
}

// Records the calls, but measures texts with the fonts a painter draws them in.
class PainterMeasuredRecorder : public RecordingSurface {
 public:
  PainterMeasuredRecorder(int width, int height, platform::PainterSurface& painter)
      : RecordingSurface(width, height), painter_(painter) {}
  void set_font(std::string_view face, int height, bool bold) override {
    RecordingSurface::set_font(face, height, bold);
    painter_.set_font(face, height, bold);
  }
  double font_cell_height() const override { return painter_.font_cell_height(); }
  double text_width(std::string_view text) const override { return painter_.text_width(text); }

 private:
  platform::PainterSurface& painter_;
};

struct Size {
  int width, height;
};
const Size kSizes[] = {{800, 500}, {1024, 768}, {1200, 600}, {1400, 900}, {1920, 1080}, {3840, 2160}, {800, 2160}};

// No two boxes intersect, each lies in the window, and captions that fit are drawn.
void expect_clear_layout(const std::vector<PixelBox>& boxes, const Size& size) {
  ASSERT_GT(boxes.size(), 40u);
  int stations = 0, markers = 0;
  for (const PixelBox& b : boxes) {
    stations += b.text.starts_with("STATION");
    markers += b.text.starts_with("Ashford") || b.text.starts_with("Port Cobb");
  }
  EXPECT_GE(stations, size.width >= 1920 ? 2 : 1) << "labels that fit are drawn";
  EXPECT_GE(markers, 1);
  for (std::size_t a = 0; a < boxes.size(); ++a) {
    const PixelBox& b = boxes[a];
    EXPECT_TRUE(b.x0 >= -0.01 && b.y0 >= -0.01 && b.x1 <= size.width - 0.99 && b.y1 <= size.height - 0.99)
        << "'" << b.text << "' leaves the window: " << b.x0 << "," << b.y0 << " " << b.x1 << "," << b.y1;
    for (std::size_t k = a + 1; k < boxes.size(); ++k) {
      EXPECT_FALSE(overlap(b, boxes[k])) << "'" << b.text << "' and '" << boxes[k].text << "'";
    }
  }
}

TEST(RenderTextLayout, NoTextCoversAnotherAtAnySize) {
  for (const Size& size : kSizes) {
    for (int r : {5, 37, 31, 24, 38, 1}) {
      Scene sc;
      sc.surface = RecordingSurface(size.width, size.height);
      example_like(sc);
      sc.draw(r);
      SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " record " << r);
      RecordingSurface metrics(size.width, size.height);
      expect_clear_layout(text_boxes(sc.surface, size.width, size.height, metrics), size);
    }
  }
}

// The same with the widths and heights of the fonts the images are drawn in.
TEST(RenderTextLayout, NoTextCoversAnotherInThePaintersFonts) {
  platform::GuiSession gui;
  QImage image(16, 16, QImage::Format_RGB32);
  QPainter painter(&image);
  platform::PainterSurface fonts(painter, 16, 16);
  for (const Size& size : kSizes) {
    for (int r : {5, 37}) {
      Scene sc;
      example_like(sc);
      PainterMeasuredRecorder drawn(size.width, size.height, fonts);
      draw_graph(r, *sc.g, sc.obs, sc.opt, drawn);
      SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " record " << r);
      expect_clear_layout(text_boxes(drawn, size.width, size.height, fonts), size);
    }
  }
}

// The segments drawn in the curves' colours, in pixels (y down).
struct Segment {
  double x0, y0, x1, y1;
};
std::vector<Segment> curve_segments(const RecordingSurface& drawn, int width, int height, const std::vector<Rgb>& colours) {
  const DrawCall w = drawn.of(DrawOp::set_window).at(0);
  const double sx = (width - 1) / (w.c - w.a), sy = (height - 1) / (w.d - w.b);
  std::vector<Segment> out;
  for (const DrawCall& c : drawn.of(DrawOp::line_to))
    if (std::find(colours.begin(), colours.end(), c.colour) != colours.end())
      out.push_back({(c.a - w.a) * sx, (w.d - c.b) * sy, (c.c - w.a) * sx, (w.d - c.d) * sy});
  return out;
}

bool crosses(const Segment& s, const PixelBox& b) {
  const double length = std::hypot(s.x1 - s.x0, s.y1 - s.y0);
  const int steps = std::max(1, static_cast<int>(length * 2));
  for (int k = 0; k <= steps; ++k) {
    const double t = static_cast<double>(k) / steps, x = s.x0 + t * (s.x1 - s.x0), y = s.y0 + t * (s.y1 - s.y0);
    if (x > b.x0 + 0.5 && x < b.x1 - 0.5 && y > b.y0 + 0.5 && y < b.y1 - 0.5) return true;
  }
  return false;
}

// As the plot window draws it (a legend, labels kept clear, tight margins, the value axis fitted), with a
// marked point beside a boundary: no text covers another, and no label of a station, a
// marker, a boundary or the point lies on a curve.
TEST(RenderTextLayout, OnScreenLabelsKeepClearOfEachOtherAndOfTheCurves) {
  platform::GuiSession gui;
  QImage image(16, 16, QImage::Format_RGB32);
  QPainter painter(&image);
  platform::PainterSurface fonts(painter, 16, 16);
  const Size sizes[] = {{800, 500}, {1024, 600}, {1280, 560}, {1920, 900}};
  for (const Size& size : sizes) {
    for (int r : {5, 31}) {
      Scene sc;
      example_like(sc);
      sc.opt.legend = sc.opt.clear_labels = sc.opt.tight_margins = true;
      sc.opt.value_axis = ValueAxis::fitted;
      GraphOverlays over;
      over.points.push_back({3.9f, sc.g->plot_data(r, 6), 0, "binding: mile 2.42, the closest to the standard (+0.161 mg/L)"});
      over.curves.push_back({std::vector<float>(61, sc.g->plot_data(r, 30)), rgb(90, 90, 90), LineStyle::dashed, "before"});
      PainterMeasuredRecorder drawn(size.width, size.height, fonts);
      draw_graph(r, *sc.g, sc.obs, sc.opt, drawn, over);
      SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " record " << r);
      const std::vector<PixelBox> boxes = text_boxes(drawn, size.width, size.height, fonts);
      expect_clear_layout(boxes, size);
      const std::vector<Segment> curves =
          curve_segments(drawn, size.width, size.height, {kBrightRed, kBrightBlue, kBrightGreen, rgb(90, 90, 90)});
      ASSERT_GT(curves.size(), 100u);
      bool binding = false;
      for (const PixelBox& b : boxes) {
        const bool label = b.text.starts_with("STATION") || b.text.starts_with("Ashford") || b.text.starts_with("Port Cobb") ||
                           b.text.starts_with("Segment") || b.text.starts_with("binding");
        binding = binding || b.text.starts_with("binding");
        if (!label) continue;
        for (const Segment& c : curves) {
          // The marked point's caption may cross a boundary's or a marker's line across the frame.
          const bool upright = std::fabs(c.x1 - c.x0) < 0.5 && std::fabs(c.y1 - c.y0) > size.height / 3.0;
          if (upright && b.text.starts_with("binding")) continue;
          EXPECT_FALSE(crosses(c, b)) << "'" << b.text << "' lies on a curve";
        }
      }
      EXPECT_TRUE(binding) << "the marked point's caption is always drawn";
    }
  }
}

}  // namespace
}  // namespace halveron::graphics::test
