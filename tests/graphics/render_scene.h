#pragma once
// A graph to draw in tests: read-back arrays with the label and unit tables filled, measured
// data, options, and a recording surface of 1000 by 800 drawable pixels.

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/graph_renderer.h"
#include "graphics/units.h"
#include "graphics/recording_surface.h"

namespace halveron::graphics::test {

using graphics::DrawCall;
using graphics::DrawOp;
using graphics::RecordingSurface;

struct Scene {
  std::unique_ptr<GraphicsState> g = std::make_unique<GraphicsState>();
  MeasuredData obs;
  GraphOptions opt;
  RecordingSurface surface{1001, 801};

  Scene() {
    fill_unit_tables(*g);
    opt.titlflag = opt.dateflag = opt.fileflag = false;
  }

  // n points evenly from river mile `lo` to `hi`, 20 deg C everywhere.
  void river(float lo, float hi, int n) {
    g->plot_npoints = n;
    for (int i = 1; i <= n; ++i) {
      float mile = lo + (hi - lo) * static_cast<float>(i - 1) / static_cast<float>(n - 1);
      g->plot_data(0, i) = mile * 1.609f;
      g->plot_data(1, i) = 20.0f;
    }
  }
  void values(int r, const std::vector<float>& y) {
    for (std::size_t i = 0; i < y.size(); ++i) g->plot_data(r, static_cast<int>(i) + 1) = y[i];
  }
  void fill(int r, float y) {
    for (int i = 1; i <= g->plot_npoints; ++i) g->plot_data(r, i) = y;
  }

  const RecordingSurface& draw(int r) {
    surface.reset();
    draw_graph(r, *g, obs, opt, surface);
    return surface;
  }

  // Scales of the last drawing, read from its world window.
  double xmin() const { return -surface.of(DrawOp::rectangle).at(0).c; }
  double xmax() const { return -surface.of(DrawOp::rectangle).at(0).a; }
  double ytop() const { return surface.of(DrawOp::rectangle).at(0).b; }
  // World units per pixel, from the window over the 1000 by 800 pixel spans.
  double px() const {
    const DrawCall w = surface.of(DrawOp::set_window).at(0);
    return (w.c - w.a) / 1000.0;
  }
  double py() const {
    const DrawCall w = surface.of(DrawOp::set_window).at(0);
    return (w.d - w.b) / 800.0;
  }

  std::vector<DrawCall> texts_where(const std::function<bool(const DrawCall&)>& keep) const {
    std::vector<DrawCall> out;
    for (const DrawCall& c : surface.of(DrawOp::draw_text)) {
      if (keep(c)) out.push_back(c);
    }
    return out;
  }
};

constexpr graphics::Rgb kBlack = 0;
constexpr graphics::Rgb kLightGray = graphics::rgb(192, 192, 192);
constexpr graphics::Rgb kBrightRed = graphics::rgb(255, 0, 0);
constexpr graphics::Rgb kBrightBlue = graphics::rgb(0, 0, 255);
constexpr graphics::Rgb kBrightGreen = graphics::rgb(0, 255, 0);
constexpr graphics::Rgb kBrightCyan = graphics::rgb(0, 255, 255);
constexpr graphics::Rgb kBrightMagenta = graphics::rgb(255, 0, 255);

inline bool near(double a, double b, double tol = 1e-3) { return std::fabs(a - b) <= tol * std::max(1.0, std::fabs(b)); }

}  // namespace halveron::graphics::test
