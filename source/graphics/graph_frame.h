#pragma once
// What the two halves of the graph renderer share: the scales and world-to-pixel mapping
// fixed by the frame, and the helpers both halves draw with.

#include <array>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "graphics/graph_renderer.h"
#include "graphics/text_layout.h"

namespace halveron::graphics::render {

constexpr float kKmPerMile = 1.609f;
constexpr const char* kFace = "Courier New";

struct GraphFrame {
  int r = 0;         // the record drawn
  int n = 0;         // points
  int curves = 0;    // sensitivity curves drawn (0 without sensitivity)
  float xmin = 1.0e7f, xmax = 0.0f, range = 0.0f;
  float ymin = 1.0e7f, ymax = 0.0f, topv = 0.0f;
  float ytop = 0.0f;
  float ybottom = 0.0f;  // 0 but on a fitted or given value axis
  bool clipped = false;  // a fitted or given axis: what leaves the frame is cut at it
  struct ValueTick {
    float v;            // in the record's English unit
    std::string label;  // as drawn
    bool line;          // a grid line (left axis) or a tick into the frame (metric axis)
  };
  std::vector<ValueTick> left_ticks, metric_ticks;  // bottom to top
  float px = 0.0f, py = 0.0f;  // world units per pixel
  double scale = 1.0;          // measured font cell height over the 17 pixels laid out for
  int offs = 0;                // left axis title distance from the frame, pixels

  // The layout of the texts around the frame, in pixels from its top-left corner (y down),
  // below the frame from its bottom-left corner; fixed by the first half.
  double margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0;
  double frame_width = 1, frame_height = 1;
  double label_left = 0, label_right = 0;  // the left value labels span this, left of the frame
  double right_label_width = 0;            // the labels right of the frame start 4 pixels from it
  double left_title_x = 0, right_title_x = 0;  // turned titles: from the left / right edge
  std::string header_text, title_text;
  std::optional<Anchor> header, title, river_miles, river_km;
  std::array<std::optional<Anchor>, 2> mile_end{}, km_end{};  // at XMAX, at XMIN
  std::vector<bool> mile_tick_shown, km_tick_shown;            // tick labels that fit
  struct Row {
    double shift = 0;  // pixels the row moved across
    double top = 0;    // top of its texts
  };
  std::array<Row, 3> rows{};  // the base profile's extremes and legend entry, then curves 1, 2
  std::vector<Box> text_boxes;    // every text the first half drew, from the frame's top-left corner
  std::vector<Box> bottom_boxes;  // those below the frame, from its bottom-left corner

  // Whether a value lies on the value axis (any value does on an axis from zero).
  bool shows(float v) const { return !clipped || (v >= ybottom && v <= ytop); }

  double u_of_px(double x) const { return -xmax + x * px; }
  double v_of_px(double y) const { return ytop - y * py; }

  // p pixels across or up, in world units.
  double dx(double p) const { return p * scale * px; }
  double dy(double p) const { return p * scale * py; }
};

struct Inputs {
  const GraphicsState& g;
  const MeasuredData& obs;
  const GraphOptions& opt;
  const GraphOverlays& over;
};

// Steps of the first half that only compute: value range, axis top, distance range, px, py.
GraphFrame frame_for(int r, const Inputs& in, int view_width, int view_height);
// The first half's drawing: clear, world window, frame, header, axes.
void draw_frame_and_axes(GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s);
// The second half: curves and overlays in their drawing order.
void draw_curves_and_overlays(const GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s);

// The overlays, each drawn in its place among the curves (bands first, legend last), and
// the highest finite value they show, which the value axis must reach.
void draw_overlay_bands(const GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s);
void draw_overlay_curves(const GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s);
// With labels kept clear, where each marked point's caption goes: the first place beside the
// point that `texts` has room for (kept there), or its own place when none is.
std::vector<Anchor> place_point_captions(const GraphFrame& f, const Inputs& in, TextLayout& texts, graphics::DrawingSurface& s);
// Each marked point with its caption, at `captions` when given.
void draw_overlay_points(const GraphFrame& f, const Inputs& in, const std::vector<Anchor>& captions, graphics::DrawingSurface& s);
void draw_overlay_legend(const GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s);
float overlay_top(const GraphOverlays& over, int n);

// A fitted or given value axis: its bounds in `f`, and the ticks of both value axes on round
// numbers of their own units (`metric_factor` English to metric, 0: no metric axis).
void fit_value_axis(GraphFrame& f, const Inputs& in);
std::vector<GraphFrame::ValueTick> round_ticks(float bottom, float top, float factor);

// Where the second half draws its curves and points, and its boundary and marker lines: small
// boxes along them, in pixels from the frame's top-left corner, which a legend avoids covering
// and labels keep clear of (a marked point's caption may cross a boundary's line).
struct Ink {
  std::vector<Box> curves, uprights;
};
Ink ink_boxes(const GraphFrame& f, const Inputs& in);

// A line of the legend of every series drawn: its sample and caption.
struct LegendEntry {
  enum class Kind { line, band, station, upright };
  Kind kind;
  graphics::Rgb colour;
  graphics::LineStyle style;
  std::string caption;
};
struct SeriesLegend {
  std::vector<LegendEntry> entries;
  Box box;             // pixels from the frame's top-left corner
  double row = 0;      // pixels per entry
  bool shown = false;  // false: the frame has no room for it
};
// The legend's entries and the corner or edge of the frame where it covers the least ink.
SeriesLegend plan_series_legend(const GraphFrame& f, const Inputs& in, graphics::DrawingSurface& s, const Ink& ink);
void draw_series_legend(const GraphFrame& f, const SeriesLegend& legend, graphics::DrawingSurface& s);

// Helpers.
graphics::Rgb colour_named(std::string_view name);
void text_at(graphics::DrawingSurface& s, double u, double v, std::string_view text);
void line(graphics::DrawingSurface& s, double u1, double v1, double u2, double v2);
std::string left_trimmed(std::string_view text);
// The legend caption of a sensitivity curve: its value and the parameter code.
std::string legend_caption(float value, const std::string& code);

}  // namespace halveron::graphics::render
