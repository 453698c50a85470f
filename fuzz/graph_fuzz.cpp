// The graph renderer on profiles of any finite size and on a measured-data file of arbitrary
// bytes: it must finish, and hand the surface only finite coordinates and a window of some
// extent, since every real surface turns them into pixels.
//
// Input: the plotted record, the number of points, option bits, the start and step of the
// distances, the points of the plotted record, the saturation record and two sensitivity
// curves, then the measured-data file. Option bit 16 adds overlays drawn from the same profiles.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "graphics/graph_renderer.h"
#include "graphics/measured_data.h"
#include "graphics/units.h"

namespace graphics = halveron::graphics;

namespace {

[[noreturn]] void fault(const char* what, double a, double b) {
  std::fprintf(stderr, "renderer handed the surface %s (%g, %g)\n", what, a, b);
  std::abort();
}

class CheckingSurface : public graphics::DrawingSurface {
 public:
  int pixel_width() const override { return 1600; }
  int pixel_height() const override { return 1000; }
  void clear() override {}
  void set_window(double l, double b, double r, double t) override {
    point(l, b);
    point(r, t);
    if (l == r || b == t) fault("a window without extent", l == r ? l : b, l == r ? r : t);
  }
  void set_palette_colour(int) override {}
  void set_rgb_colour(graphics::Rgb) override {}
  void move_to(double u, double v) override { point(u, v); }
  void line_to(double u, double v) override { point(u, v); }
  void rectangle(double a, double b, double c, double d) override { point(a, b), point(c, d); }
  void filled_ellipse(double a, double b, double c, double d) override { point(a, b), point(c, d); }
  void set_line_style(graphics::LineStyle) override {}
  void filled_polygon(std::span<const graphics::WorldPoint> points) override {
    for (const graphics::WorldPoint& p : points) point(p.u, p.v);
  }
  void initialise_fonts() override {}
  void set_font(std::string_view, int height, bool) override { height_ = height; }
  void set_text_rotation(int) override {}
  void draw_text(std::string_view) override {}
  double font_cell_height() const override { return height_; }

 private:
  static void point(double u, double v) {
    if (!std::isfinite(u) || !std::isfinite(v)) fault("a point that is not finite", u, v);
  }
  int height_ = 16;
};

struct Bytes {
  const std::uint8_t* data;
  std::size_t size, at = 0;
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  // A finite real: the profiles of a run never hold anything else.
  float real() {
    float v = 0;
    unsigned char b[4] = {byte(), byte(), byte(), byte()};
    std::memcpy(&v, b, 4);
    return std::isfinite(v) ? v : 0.0f;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto g = [] {
    auto state = std::make_unique<graphics::GraphicsState>();
    graphics::fill_unit_tables(*state);
    return state;
  }();
  Bytes in{data, size};
  const int plotpar = in.byte() % 41;
  const int n = 1 + in.byte() % 64;
  const std::uint8_t bits = in.byte();
  g->plot_npoints = n;
  const float start = in.real(), step = in.real();
  for (int i = 1; i <= n; ++i) {
    const float km = start + step * static_cast<float>(i - 1);
    g->plot_data(0, i) = std::isfinite(km) ? km : 0.0f;
  }
  for (int r = 1; r <= graphics::kPlotRecords; ++r)
    for (int i = 1; i <= n; ++i) g->plot_data(r, i) = 0.0f;
  for (int i = 1; i <= n; ++i) g->plot_data(plotpar == 0 ? 5 : plotpar, i) = in.real();
  for (int i = 1; i <= n; ++i) g->plot_data(20, i) = in.real();
  for (int c = 1; c <= graphics::kCurves; ++c)
    for (int i = 1; i <= n; ++i) g->sens_curve(plotpar == 0 ? 5 : plotpar, i, c) = in.real();

  const char* path = "fuzz.ovl";
  if (std::FILE* f = std::fopen(path, "wb")) {
    std::fwrite(data + in.at, 1, size - in.at, f);
    std::fclose(f);
  }
  graphics::ObsSource source;
  source.overlay_file = path;
  auto obs = std::make_unique<graphics::MeasuredData>();
  int nerror = 0;
  graphics::read_observations(*obs, source, nerror);

  graphics::GraphOptions opt;
  opt.sensflag = bits & 1;
  opt.sens_curves = (bits & 2) ? 2 : 1;
  opt.lablflag = bits & 4;
  opt.cbarflag = bits & 8;
  // Overlays from the same profiles: a band between the saturation record and curve 1,
  // curve 2 dashed, a point at the first distance.
  graphics::GraphOverlays overlays;
  if (bits & 16) {
    const int r = plotpar == 0 ? 5 : plotpar;
    graphics::OverlayBand band;
    graphics::OverlayCurve curve;
    for (int i = 1; i <= n; ++i) {
      band.lower.push_back(g->plot_data(20, i));
      band.upper.push_back(g->sens_curve(r, i, 1));
      curve.values.push_back(g->sens_curve(r, i, 2));
    }
    band.caption = "band";
    curve.style = graphics::LineStyle::dashed;
    curve.caption = (bits & 32) ? "" : "curve";
    overlays.bands.push_back(band);
    overlays.curves.push_back(curve);
    overlays.points.push_back({start, g->plot_data(r, 1), 0, "point"});
  }
  CheckingSurface surface;
  graphics::draw_graph(plotpar, *g, *obs, opt, surface, overlays);
  return 0;
}
