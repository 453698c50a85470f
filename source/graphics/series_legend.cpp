// The legend of every series a graph draws (the profiles, bands, saturation, standards,
// measured data, boundaries and markers), placed inside the frame where it covers the
// fewest of the curves and points, and where the curves and points lie, which labels keep
// clear of.

#include <algorithm>
#include <cmath>

#include "graphics/graph_frame.h"
#include "graphics/plot_records.h"
#include "records/record.h"

namespace halveron::graphics::render {

namespace {

// Planning measures the captions at this size and drawing sets it again, so both must use the one
// constant or captions would overrun the box.
constexpr int kLegendFont = 12;
constexpr double kSwatch = 30;  // pixels of the sample of a series
constexpr double kInset = 8;    // pixels between the frame and the box, and inside the box
// Because curves are cut into pieces of about this length, the number of boxes a legend covers
// grows with the length of curve it hides.
constexpr double kPiece = 6;    // pixels of a curve per box of ink

// Distance falls from left to right: xmax lies at pixel 0, and with px = 0.1 a point 6 km below
// xmax lies at pixel 60.
double x_of_km(const GraphFrame& f, double km) { return (f.xmax - km) / f.px; }
// Values beyond the axis are held one pixel outside the frame, which keeps a steep line from being
// cut into a huge number of boxes.
double y_of_value(const GraphFrame& f, double v) { return std::clamp((f.ytop - v) / f.py, -1.0, f.frame_height + 1); }

// The line from (x0, y0) to (x1, y1) as small boxes along it.
void add_line(std::vector<Box>& ink, double x0, double y0, double x1, double y1) {
  const double length = std::hypot(x1 - x0, y1 - y0);
  // A line of 15 pixels gives ceil(15 / 6) = 3 pieces of 5 pixels; a line of no length still gives
  // one box.
  const int pieces = std::max(1, static_cast<int>(std::ceil(length / kPiece)));
  for (int k = 0; k < pieces; ++k) {
    const double a = static_cast<double>(k) / pieces, b = static_cast<double>(k + 1) / pieces;
    const double xa = x0 + a * (x1 - x0), ya = y0 + a * (y1 - y0), xb = x0 + b * (x1 - x0), yb = y0 + b * (y1 - y0);
    // The pixel added on each side gives level and upright pieces an area, without which overlaps
    // would not count them.
    ink.push_back({std::min(xa, xb) - 1, std::min(ya, yb) - 1, std::max(xa, xb) + 1, std::max(ya, yb) + 1});
  }
}

// A profile of the graph's points; a channel quantity steps at the junctions as it is drawn.
template <typename Value>
void add_profile(std::vector<Box>& ink, const GraphFrame& f, const GraphicsState& g, bool steps, const Value& value) {
  // Points are numbered from 1 to n, so the last segment starts at n - 1.
  for (int i = 1; i < f.n; ++i) {
    const float a = value(i), b = value(i + 1);
    // A missing value drops both segments that touch it, leaving a gap instead of a line across
    // it.
    if (!std::isfinite(a) || !std::isfinite(b)) continue;
    const double x0 = x_of_km(f, g.plot_data(0, i)), x1 = x_of_km(f, g.plot_data(0, i + 1));
    const double y0 = y_of_value(f, a), y1 = y_of_value(f, b);
    // The value holds until the next point's distance and changes there in an upright, so a step
    // from 2 to 5 never passes through a sloping line.
    if (steps) {
      add_line(ink, x0, y0, x1, y0);
      add_line(ink, x1, y0, x1, y1);
    } else {
      add_line(ink, x0, y0, x1, y1);
    }
  }
}

float at(const std::vector<float>& values, int i) {
  // Takes the 1-based point number to the vector's 0-based index; a vector shorter than the
  // profile yields NAN past its end, which add_profile skips.
  return i >= 1 && i <= static_cast<int>(values.size()) ? values[static_cast<std::size_t>(i - 1)] : NAN;
}

// Shared by the ink and the legend's entries so that both judge a station alike; stations exactly
// on the frame's ends count.
bool station_shown(const GraphFrame& f, const MeasuredData& obs, int k) {
  return obs.station_km[k] >= f.xmin && obs.station_km[k] <= f.xmax && obs.meas_present(f.r, k) != 0;
}

}  // namespace

// Gathers the boxes in pixels from the frame's top-left corner, with the upright lines kept apart
// from the curves and points. The tests for each series must stay in step with those in
// legend_entries, or the legend would name a series that left no ink.
Ink ink_boxes(const GraphFrame& f, const Inputs& in) {
  Ink out;
  std::vector<Box>& ink = out.curves;
  const GraphicsState& g = in.g;
  // The test of f.r comes first because only records from 1 up are looked up in the table here.
  const bool steps = f.r >= 1 && plot_record_row(f.r).place == RecordPlace::channel;
  add_profile(ink, f, g, steps, [&](int i) { return g.plot_data(f.r, i); });
  for (int c = 1; c <= f.curves; ++c) add_profile(ink, f, g, steps, [&](int i) { return g.sens_curve(f.r, i, c); });
  if (f.r == record::dissolved_oxygen && in.opt.dsatflag)
    add_profile(ink, f, g, false, [&](int i) { return g.plot_data(record::do_saturation, i); });
  for (const OverlayCurve& c : in.over.curves) add_profile(ink, f, g, false, [&](int i) { return at(c.values, i); });
  for (const OverlayBand& b : in.over.bands) {
    add_profile(ink, f, g, false, [&](int i) { return at(b.lower, i); });
    add_profile(ink, f, g, false, [&](int i) { return at(b.upper, i); });
  }
  const MeasuredData& obs = in.obs;
  if (in.opt.stndflag) {
    // The count is capped at the table's size so that a larger one cannot read past the arrays.
    for (int k = 1; k <= std::min(obs.n_standards, kMaxStandards); ++k) {
      if (obs.std_record[k] != f.r) continue;
      const double y = y_of_value(f, obs.std_value[k]);
      // The reach is cut to the frame: with xmax 50 and xmin 0, a standard from km 60 to km 20 is
      // inked from 50 to 20.
      add_line(ink, x_of_km(f, std::min(obs.std_km_upper[k], f.xmax)), y, x_of_km(f, std::max(obs.std_km_lower[k], f.xmin)), y);
    }
  }
  if (in.opt.overflag && f.r >= 1) {
    for (int k = 1; k <= std::min(obs.n_stations, kMaxStations); ++k) {
      if (!station_shown(f, obs, k)) continue;
      const double x = x_of_km(f, obs.station_km[k]);
      const float lo = obs.meas_min(f.r, k), hi = obs.meas_max(f.r, k), mean = obs.meas_mean(f.r, k);
      // A minimum and maximum that are both zero stand for no range, and a mean below the minimum
      // gets no mark: 2, 6 and a mean of 1 give the bar alone.
      if (lo > 0.0f || hi > 0.0f) add_line(ink, x, y_of_value(f, lo), x, y_of_value(f, hi));
      if (mean >= lo) ink.push_back({x - 4, y_of_value(f, mean) - 4, x + 4, y_of_value(f, mean) + 4});
    }
  }
  // Lines exactly on the frame's left or right edge are left out, as they are in any_upright.
  const auto uprights = [&](const auto& km, int n) {
    for (int k = 1; k <= n; ++k)
      if (km[k] > f.xmin && km[k] < f.xmax) add_line(out.uprights, x_of_km(f, km[k]), 0, x_of_km(f, km[k]), f.frame_height);
  };
  if (in.opt.sgmtflag) uprights(obs.boundary_km, std::min(obs.n_boundaries, kMaxBoundaries));
  if (in.opt.markflag) uprights(obs.marker_km, std::min(obs.n_markers, kMaxMarkers));
  for (const OverlayPoint& p : in.over.points) {
    if (!std::isfinite(p.value)) continue;
    const double x = x_of_km(f, p.km), y = y_of_value(f, p.value);
    ink.push_back({x - 5, y - 5, x + 5, y + 5});
  }
  return out;
}

namespace {

// Whether the record's measured data, standards, boundaries or markers show on this graph.
bool any_station(const GraphFrame& f, const Inputs& in) {
  if (!in.opt.overflag || f.r < 1) return false;
  for (int k = 1; k <= std::min(in.obs.n_stations, kMaxStations); ++k)
    if (station_shown(f, in.obs, k)) return true;
  return false;
}

bool any_standard(const GraphFrame& f, const Inputs& in) {
  if (!in.opt.stndflag) return false;
  for (int k = 1; k <= std::min(in.obs.n_standards, kMaxStandards); ++k)
    if (in.obs.std_record[k] == f.r && in.obs.std_km_lower[k] < f.xmax && f.shows(in.obs.std_value[k])) return true;
  return false;
}

// A template because the boundary and marker arrays need not have the same type.
template <typename Distances>
bool any_upright(const GraphFrame& f, const Distances& km, int n) {
  for (int k = 1; k <= n; ++k)
    if (km[k] > f.xmin && km[k] < f.xmax) return true;
  return false;
}

// The order of the pushes is the order of the rows from top to bottom. Overlay bands and curves
// without a caption get no row, though ink_boxes still counts them.
std::vector<LegendEntry> legend_entries(const GraphFrame& f, const Inputs& in) {
  const GraphOptions& opt = in.opt;
  std::vector<LegendEntry> e;
  using K = LegendEntry::Kind;
  std::string base = opt.base_caption;
  if (base.empty()) base = f.curves > 0 ? "Base Model" : "Predicted";
  e.push_back({K::line, colour_named(opt.predcolr), LineStyle::solid, base});
  // One colour per sensitivity curve, indexed by c - 1, so f.curves must not exceed 2.
  static constexpr Rgb kCurveColour[2] = {rgb(0, 0, 255), rgb(0, 255, 0)};
  for (int c = 1; c <= f.curves; ++c)
    e.push_back({K::line, kCurveColour[c - 1], LineStyle::solid,
                 std::string(records::trimmed(left_trimmed(legend_caption(in.g.curve_value[c], opt.parcode))))});
  if (f.r == record::dissolved_oxygen && opt.dsatflag)
    e.push_back({K::line, colour_named(opt.dsatcolr), LineStyle::solid, "DO saturation"});
  for (const OverlayBand& b : in.over.bands)
    if (!b.caption.empty()) e.push_back({K::band, b.colour, LineStyle::solid, b.caption});
  for (const OverlayCurve& c : in.over.curves)
    if (!c.caption.empty()) e.push_back({K::line, c.colour, c.style, c.caption});
  if (any_standard(f, in)) e.push_back({K::line, colour_named(opt.stndcolr), LineStyle::solid, "Standard"});
  if (any_station(f, in)) e.push_back({K::station, colour_named(opt.meascolr), LineStyle::solid, "Measured (min, mean, max)"});
  if (opt.sgmtflag && any_upright(f, in.obs.boundary_km, std::min(in.obs.n_boundaries, kMaxBoundaries)))
    e.push_back({K::upright, colour_named(opt.sgmtcolr), LineStyle::solid, "Segment boundary"});
  if (opt.markflag && any_upright(f, in.obs.marker_km, std::min(in.obs.n_markers, kMaxMarkers)))
    e.push_back({K::upright, colour_named(opt.markcolr), LineStyle::solid, "Marker"});
  return e;
}

int covered(const Box& box, const Ink& ink) {
  int n = 0;
  for (const Box& b : ink.curves) n += overlaps(box, b);
  for (const Box& b : ink.uprights) n += overlaps(box, b);
  return n;
}

}  // namespace

// Sizes the box from the captions, then tries six places inside the frame. The font must be set
// before the widths and cell height are read, and it stays set on the surface afterwards.
SeriesLegend plan_series_legend(const GraphFrame& f, const Inputs& in, DrawingSurface& s, const Ink& ink) {
  SeriesLegend legend;
  legend.entries = legend_entries(f, in);
  s.set_font(kFace, kLegendFont, false);
  double widest = 0;
  for (const LegendEntry& e : legend.entries) widest = std::max(widest, s.text_width(e.caption));
  legend.row = s.font_cell_height() + 3;
  // A widest caption of 100 pixels gives 8 + 30 + 8 + 100 + 8 = 154.
  const double w = kInset + kSwatch + kInset + widest + kInset;
  const double h = legend.row * static_cast<double>(legend.entries.size()) + kInset;
  if (w + 2 * kInset > f.frame_width || h + 2 * kInset > f.frame_height) return legend;  // no room inside the frame
  const double left = kInset, right = f.frame_width - kInset - w, top = kInset, bottom = f.frame_height - kInset - h;
  const double centre = (f.frame_width - w) / 2;
  // The order decides ties: top right, top left, bottom right, bottom left, then top and bottom
  // centre.
  const Box candidates[] = {{right, top, right + w, top + h},       {left, top, left + w, top + h},
                            {right, bottom, right + w, bottom + h}, {left, bottom, left + w, bottom + h},
                            {centre, top, centre + w, top + h},     {centre, bottom, centre + w, bottom + h}};
  int best = -1;
  for (const Box& c : candidates) {
    const int n = covered(c, ink);
    // Only a strictly smaller count replaces the choice, so counts of 4, 2, 2 keep the second
    // place; -1 lets the first candidate in whatever it covers.
    if (best < 0 || n < best) {
      best = n;
      legend.box = c;
    }
  }
  legend.shown = true;
  return legend;
}

void draw_series_legend(const GraphFrame& f, const SeriesLegend& legend, DrawingSurface& s) {
  if (!legend.shown) return;
  const Box& b = legend.box;
  const auto u = [&f](double x) { return f.u_of_px(x); };
  const auto v = [&f](double y) { return f.v_of_px(y); };
  // The white fill hides what lies beneath the box, so the legend has to be drawn after the
  // curves.
  s.set_rgb_colour(rgb(255, 255, 255));
  const WorldPoint fill[4] = {{u(b.x0), v(b.y0)}, {u(b.x1), v(b.y0)}, {u(b.x1), v(b.y1)}, {u(b.x0), v(b.y1)}};
  s.filled_polygon(fill);
  s.set_rgb_colour(0);
  s.rectangle(u(b.x0), v(b.y0), u(b.x1), v(b.y1));
  s.set_font(kFace, kLegendFont, false);
  // The height holds one inset beyond the rows, split into 4 pixels above them and 4 below.
  double top = b.y0 + kInset / 2;
  const double x0 = b.x0 + kInset, x1 = x0 + kSwatch, middle_x = (x0 + x1) / 2;
  for (const LegendEntry& e : legend.entries) {
    const double mid = top + legend.row / 2;
    s.set_rgb_colour(e.colour);
    switch (e.kind) {
      case LegendEntry::Kind::line:
        s.set_line_style(e.style);
        line(s, u(x0), v(mid), u(x1), v(mid));
        // Back to solid, or a dashed sample would pass its style on to the lines drawn next.
        s.set_line_style(LineStyle::solid);
        break;
      case LegendEntry::Kind::band: {
        // Two pixels are left free above and below, so the patches of neighbouring bands stay
        // apart.
        const WorldPoint patch[4] = {{u(x0), v(top + 2)}, {u(x1), v(top + 2)}, {u(x1), v(top + legend.row - 2)}, {u(x0), v(top + legend.row - 2)}};
        s.filled_polygon(patch);
        break;
      }
      case LegendEntry::Kind::station:
        line(s, u(middle_x), v(top + 1), u(middle_x), v(top + legend.row - 1));
        s.filled_ellipse(u(middle_x - 3), v(mid - 3), u(middle_x + 3), v(mid + 3));
        break;
      case LegendEntry::Kind::upright:
        line(s, u(middle_x), v(top + 1), u(middle_x), v(top + legend.row - 1));
        break;
    }
    // The sample left its own colour set, so captions need black again.
    s.set_rgb_colour(0);
    text_at(s, u(x1 + kInset), v(top + 1), e.caption);
    top += legend.row;
  }
}

}  // namespace halveron::graphics::render
