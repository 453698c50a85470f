// Overlays of an analysis on the graph: bands, extra curves, marked points and their legend.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "render_scene.h"

namespace halveron::graphics::test {
namespace {

// The shades differ from those of the other drawn items, so the tests can pick out a band by
// colour alone.
constexpr graphics::Rgb kBandOuter = graphics::rgb(255, 220, 220);
constexpr graphics::Rgb kBandInner = graphics::rgb(255, 170, 170);
constexpr graphics::Rgb kMedian = graphics::rgb(128, 0, 0);
// White filled polygons are how the tests recognise the legend box.
constexpr graphics::Rgb kWhite = graphics::rgb(255, 255, 255);
// Stands for a missing value. It compares false with every number, so code that looks for a
// maximum or a gap has to treat it on purpose.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

double km(float mile) { return mile * 1.609f; }

// Index of the first call matching `keep`, or the number of calls.
template <typename Keep>
std::size_t first_index(const RecordingSurface& s, const Keep& keep) {
  // A miss returns calls.size(), which is larger than any real index, so a call that was never
  // made sorts after all the others in an order check.
  const auto& calls = s.calls();
  return static_cast<std::size_t>(std::find_if(calls.begin(), calls.end(), keep) - calls.begin());
}

// Selects by colour because bands, their legend samples and the legend box are all filled
// polygons. The order of the recording is kept, so the first element is the one drawn first.
std::vector<DrawCall> polygons_in(const RecordingSurface& s, graphics::Rgb colour) {
  std::vector<DrawCall> out;
  for (const DrawCall& c : s.of(DrawOp::filled_polygon)) {
    if (c.colour == colour) out.push_back(c);
  }
  return out;
}

// A five-point river with a dip to 6 at its middle, 5 miles up. Its peak of 8 leaves the value
// axis at 10 unless an overlay reaches higher.
struct OverlayScene : Scene {
  GraphOverlays over;
  OverlayScene() {
    river(0.0f, 10.0f, 5);
    values(5, {8, 7, 6, 7, 8});
  }
  // Takes the place of Scene::draw, which passes no overlays; calling that one here would leave
  // `over` out of the picture. It clears the recording in the same way, so pointers and indices
  // from an earlier drawing must not be used afterwards.
  const RecordingSurface& draw_with_overlays(int r = 5) {
    surface.reset();
    draw_graph(r, *g, obs, opt, surface, over);
    return surface;
  }
};

TEST(GraphOverlays, BandIsOnePolygonAlongTheUpperProfileAndBackAlongTheLower) {
  OverlayScene sc;
  // The lower values come first, then the upper ones, with one value per junction in each.
  sc.over.bands.push_back({{7, 6, 5, 6, 7}, {9, 8, 7, 8, 9}, kBandOuter, ""});
  sc.draw_with_overlays();
  auto bands = polygons_in(sc.surface, kBandOuter);
  ASSERT_EQ(bands.size(), 1u);
  const auto& p = bands[0].points;
  // Five junctions on each of the two profiles make ten corners.
  ASSERT_EQ(p.size(), 10u);
  const float upper[] = {9, 8, 7, 8, 9}, lower[] = {7, 6, 5, 6, 7};
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(near(-p[i].u, km(2.5f * i)) && near(p[i].v, upper[i])) << "upper point " << i;
    // The way back runs from the last junction to the first, so lower point i sits at 9 - i:
    // corner 5 is junction 5 and corner 9 is junction 1.
    EXPECT_TRUE(near(-p[9 - i].u, km(2.5f * i)) && near(p[9 - i].v, lower[i])) << "lower point " << i;
  }
}

TEST(GraphOverlays, BandsBreakWhereTheBaseCurveBreaksOrAValueIsMissing) {
  struct Case {
    const char* what;
    int frozen;       // junction with zero temperature, 0 for none
    int missing;      // junction whose upper value is not a number, 0 for none
    // A piece that spans n junctions has 2n corners, so this list tells both how many pieces there
    // are and how long each one is.
    std::vector<std::size_t> corners;  // of each polygon
  };
  // A frozen junction drops only the stretch that ends there, as for the base curve, leaving 1-2
  // with 4 corners and 3-4-5 with 6. A missing value can serve neither neighbour, so 2-3 and 3-4
  // both go and two pieces of 4 remain. Missing at junction 5 shortens the band to 1-4, with 8
  // corners.
  const Case cases[] = {
      {"whole", 0, 0, {10}},
      {"frozen junction 3 drops the stretch 2-3", 3, 0, {4, 6}},
      {"missing value at junction 3 drops both stretches", 0, 3, {4, 4}},
      {"missing value at an end", 0, 5, {8}},
  };
  for (const Case& c : cases) {
    OverlayScene sc;
    if (c.frozen != 0) sc.g->plot_data(1, c.frozen) = 0.0f;
    std::vector<float> upper = {9, 8, 7, 8, 9};
    // Junction numbers start at 1 but the vector starts at 0, hence the shift.
    if (c.missing != 0) upper[static_cast<std::size_t>(c.missing - 1)] = kNaN;
    sc.over.bands.push_back({{7, 6, 5, 6, 7}, upper, kBandOuter, ""});
    sc.draw_with_overlays();
    std::vector<std::size_t> corners;
    for (const DrawCall& p : polygons_in(sc.surface, kBandOuter)) corners.push_back(p.points.size());
    EXPECT_EQ(corners, c.corners) << c.what;
  }
}

TEST(GraphOverlays, DrawingOrderPutsBandsBehindAndCurvesAndPointsOnTop) {
  OverlayScene sc;
  // Without values in record 20 there would be no saturation curve to place in the order.
  sc.fill(20, 9.0f);
  sc.over.bands.push_back({{5, 5, 5, 5, 5}, {9, 9, 9, 9, 9}, kBandOuter, "5-95 %"});
  sc.over.bands.push_back({{6, 6, 6, 6, 6}, {8, 8, 8, 8, 8}, kBandInner, "25-75 %"});
  sc.over.curves.push_back({{7, 6.5f, 6, 6.5f, 7}, kMedian, graphics::LineStyle::dashed, "median"});
  sc.over.points.push_back({static_cast<float>(km(5)), 6.0f, kBrightBlue, "binding"});
  const RecordingSurface& s = sc.draw_with_overlays();

  // Builds a test for one colour. The inner function copies the colour, because it is called after
  // this parameter has gone out of scope.
  auto is_line_in = [](graphics::Rgb colour) {
    return [colour](const DrawCall& c) { return c.op == DrawOp::line_to && c.colour == colour; };
  };
  std::size_t outer = first_index(s, [](const DrawCall& c) { return c.op == DrawOp::filled_polygon && c.colour == kBandOuter; });
  std::size_t inner = first_index(s, [](const DrawCall& c) { return c.op == DrawOp::filled_polygon && c.colour == kBandInner; });
  std::size_t saturation = first_index(s, is_line_in(kBrightCyan));
  std::size_t base = first_index(s, is_line_in(kBrightRed));
  std::size_t median = first_index(s, is_line_in(kMedian));
  std::size_t point = first_index(s, [](const DrawCall& c) { return c.op == DrawOp::filled_ellipse && c.colour == kBrightBlue; });
  std::size_t legend = first_index(s, [](const DrawCall& c) { return c.op == DrawOp::filled_polygon && c.colour == kWhite; });
  // Calls are painted in the order recorded, so a smaller index lies further back. The wide band
  // has to come before the narrow one or it would cover it.
  EXPECT_LT(outer, inner);
  EXPECT_LT(inner, saturation);
  EXPECT_LT(saturation, base);
  EXPECT_LT(base, median);
  EXPECT_LT(median, point);
  EXPECT_LT(point, legend);
  // This closes the chain: a legend index below the number of calls means it was found, and since
  // every earlier index is smaller still, all the other items were found too.
  EXPECT_LT(legend, s.calls().size());
}

TEST(GraphOverlays, DashedCurveAndSolidEverythingAfterIt) {
  OverlayScene sc;
  sc.over.curves.push_back({{7, 6.5f, 6, 6.5f, 7}, kMedian, graphics::LineStyle::dashed, ""});
  sc.over.curves.push_back({{8, 8, 8, 8, 8}, kBrightBlue, graphics::LineStyle::solid, ""});
  sc.draw_with_overlays();
  auto median = sc.surface.lines_in(kMedian);
  // Five values make four segments, and the second one ends at the third value, 6.
  ASSERT_EQ(median.size(), 4u);
  for (const DrawCall& l : median) EXPECT_EQ(l.style, graphics::LineStyle::dashed);
  EXPECT_TRUE(near(median[1].d, 6.0));
  for (const DrawCall& l : sc.surface.lines_in(kBrightBlue)) EXPECT_EQ(l.style, graphics::LineStyle::solid);
  for (const DrawCall& l : sc.surface.lines_in(kBrightRed)) EXPECT_EQ(l.style, graphics::LineStyle::solid);
  // The dashed style must not leak into later drawing, so even the very last call has to be solid
  // again.
  EXPECT_EQ(sc.surface.calls().back().style, graphics::LineStyle::solid);
}

TEST(GraphOverlays, ValueAxisReachesTheOverlays) {
  struct Case {
    const char* what;
    float band_top, curve_top, point_value;
    double ytop;
  };
  // The base profile peaks at 8, so one overlay at a time decides the axis, which goes from 10 to
  // 20 and then 50: a top of 12 or 11 needs 20, and 25 needs 50. In the last case 9 is the largest
  // real number left, so the axis stays at 10.
  const Case cases[] = {
      {"below the base axis", 9.5f, 9.0f, 9.0f, 10},
      {"band above it", 12.0f, 9.0f, 9.0f, 20},
      {"curve above it", 9.0f, 25.0f, 9.0f, 50},
      {"point above it", 9.0f, 9.0f, 11.0f, 20},
      {"a value that is not a number is ignored", kNaN, 9.0f, kNaN, 10},
  };
  for (const Case& c : cases) {
    OverlayScene sc;
    // The peak sits at an inner junction of the band and of the curve, so looking at the end
    // values alone would miss it.
    sc.over.bands.push_back({{1, 1, 1, 1, 1}, {2, 2, c.band_top, 2, 2}, kBandOuter, ""});
    sc.over.curves.push_back({{1, c.curve_top, 1, 1, 1}, kMedian, graphics::LineStyle::solid, ""});
    sc.over.points.push_back({static_cast<float>(km(5)), c.point_value, kBrightBlue, ""});
    sc.draw_with_overlays();
    EXPECT_TRUE(near(sc.ytop(), c.ytop)) << c.what << ": " << sc.ytop();
  }
}

TEST(GraphOverlays, MarkedPointWithCaptionOnlyWithinTheRiver) {
  OverlayScene sc;
  sc.over.points.push_back({static_cast<float>(km(5)), 6.0f, kBrightBlue, "binding point"});
  // The river ends at 10 miles, so a point at 20 miles must lose both its dot and its caption.
  sc.over.points.push_back({static_cast<float>(km(20)), 6.0f, kBrightGreen, "beyond the river"});
  sc.draw_with_overlays();
  auto dots = sc.surface.of(DrawOp::filled_ellipse);
  ASSERT_EQ(dots.size(), 1u);
  EXPECT_EQ(dots[0].colour, kBrightBlue);
  // The call holds two opposite corners of the ellipse; their average is its centre.
  EXPECT_TRUE(near(-(dots[0].a + dots[0].c) / 2, km(5)) && near((dots[0].b + dots[0].d) / 2, 6.0));
  const DrawCall* caption = sc.surface.find_text("binding point");
  ASSERT_TRUE(caption);
  // Distance falls towards the right, so a caption starting between 4 and 5 miles begins to the
  // right of the point, less than a mile from it.
  EXPECT_GT(-caption->a, km(4)) << "beside the point";
  EXPECT_LT(-caption->a, km(5));
  EXPECT_FALSE(sc.surface.find_text("beyond the river"));
}

TEST(GraphOverlays, LegendListsCaptionedBandsAndCurvesTopDownInsideTheFrame) {
  OverlayScene sc;
  sc.over.bands.push_back({{5, 5, 5, 5, 5}, {9, 9, 9, 9, 9}, kBandOuter, "5-95 %"});
  // This band is drawn but has no caption, so it should not get a row in the legend.
  sc.over.bands.push_back({{6, 6, 6, 6, 6}, {8, 8, 8, 8, 8}, kBandInner, ""});
  sc.over.curves.push_back({{7, 7, 7, 7, 7}, kMedian, graphics::LineStyle::dashed, "median"});
  sc.draw_with_overlays();
  const DrawCall* band = sc.surface.find_text("5-95 %");
  const DrawCall* median = sc.surface.find_text("median");
  ASSERT_TRUE(band && median);
  // Values grow upwards, so the larger one belongs to the higher row.
  EXPECT_GT(band->b, median->b) << "in the order given, top down";
  auto box = polygons_in(sc.surface, kWhite);
  ASSERT_EQ(box.size(), 1u);
  for (const graphics::WorldPoint& p : box[0].points) {
    // Corners are in world units, so u is negated to compare it with the river's limits in km.
    EXPECT_TRUE(p.v > 0 && p.v < sc.ytop() && -p.u < sc.xmax() && -p.u > sc.xmin()) << "corner inside the frame";
  }
  // Samples: a patch of the band and a dashed stretch of the curve.
  EXPECT_EQ(polygons_in(sc.surface, kBandOuter).size(), 2u);
  auto dashes = sc.surface.lines_in(kMedian);
  // Four segments of the curve and one sample. The legend is drawn after the curves, so the sample
  // is the last of them.
  ASSERT_EQ(dashes.size(), 5u);
  EXPECT_EQ(dashes.back().style, graphics::LineStyle::dashed);
  EXPECT_TRUE(near(dashes.back().b, dashes.back().d)) << "horizontal sample";

  OverlayScene bare;
  bare.over.bands.push_back({{5, 5, 5, 5, 5}, {9, 9, 9, 9, 9}, kBandOuter, ""});
  bare.draw_with_overlays();
  EXPECT_TRUE(polygons_in(bare.surface, kWhite).empty()) << "no captions, no legend";
}

// The on-screen legend names every series drawn, sample and caption, in the frame's corner
// the curves leave free: low profiles put it at the top, high ones at the bottom.
TEST(GraphOverlays, OnScreenLegendNamesEverySeriesWhereItCoversLeast) {
  // Just the profile differs between the two cases; the saturation, band, curve and measured data
  // stay the same, so the profile alone moves the box.
  struct Case {
    std::vector<float> profile;
    bool legend_on_top;
  } cases[] = {{{2, 2.2f, 2.1f, 2.3f, 2}, true}, {{8.5f, 8.6f, 8.4f, 8.7f, 8.5f}, false}};
  for (const Case& c : cases) {
    OverlayScene sc;
    sc.values(5, c.profile);
    sc.fill(20, 8.9f);  // saturation, drawn on the DO graph
    sc.opt.legend = true;
    sc.opt.base_caption = "calibrated";
    sc.over.bands.push_back({{5, 5, 5, 5, 5}, {5.5f, 5.5f, 5.5f, 5.5f, 5.5f}, kBandOuter, "5-95 %"});
    sc.over.curves.push_back({{4, 4, 4, 4, 4}, kMedian, graphics::LineStyle::dashed, "before calibration"});
    // One station, standard, boundary and marker each, so that their legend rows have something to
    // name.
    MeasuredData& o = sc.obs;
    o.n_stations = 1;
    o.station_km[1] = static_cast<float>(km(5));
    o.station_label[1] = "S01";
    o.meas_present(5, 1) = 1;
    o.meas_min(5, 1) = 4.5f;
    o.meas_mean(5, 1) = 4.8f;
    o.meas_max(5, 1) = 5.1f;
    o.n_standards = 1;
    o.std_record[1] = 5;
    o.std_value[1] = 5.0f;
    o.std_km_upper[1] = static_cast<float>(km(10));
    o.std_km_lower[1] = 0.0f;
    o.n_boundaries = 1;
    o.boundary_km[1] = static_cast<float>(km(3));
    o.n_markers = 1;
    o.marker_km[1] = static_cast<float>(km(7));
    o.marker_label[1] = "Outfall";
    sc.draw_with_overlays();
    std::vector<std::string> legend;
    // The legend rows are picked out by their font height of 12, which leaves out the axis texts
    // and the captions beside the items.
    for (const DrawCall& t : sc.texts_where([](const DrawCall& t) { return t.font_height == 12; })) legend.push_back(t.text);
    // The order is fixed: the base profile, saturation, bands, curves, then standard, measured
    // values, boundary and marker.
    EXPECT_EQ(legend, (std::vector<std::string>{"calibrated", "DO saturation", "5-95 %", "before calibration", "Standard",
                                                "Measured (min, mean, max)", "Segment boundary", "Marker"}));
    const auto boxes = sc.surface.of(DrawOp::rectangle);
    // The first rectangle is the graph's frame, from which Scene reads its scales; the legend box
    // is the last one drawn.
    const DrawCall& box = boxes.back();
    const double middle = (sc.ytop() + 0) / 2;
    // The smaller value is the lower edge, so a box counts as on top only if all of it lies above
    // the middle.
    EXPECT_EQ(std::min(box.b, box.d) > middle, c.legend_on_top) << std::min(box.b, box.d) << " " << std::max(box.b, box.d);
    EXPECT_TRUE(polygons_in(sc.surface, kWhite).size() == 1) << "one box, the overlays' own is not drawn";
  }
}

// Without the on-screen legend the overlays' box names the graph's own profile when asked.
TEST(GraphOverlays, OverlayLegendNamesTheBaseProfileWhenCaptioned) {
  OverlayScene sc;
  sc.over.curves.push_back({{7, 7, 7, 7, 7}, kMedian, graphics::LineStyle::dashed, "before calibration"});
  // The caption alone brings in the row for the base profile; opt.legend is left as it was.
  sc.opt.base_caption = "calibrated";
  sc.draw_with_overlays();
  const DrawCall* own = sc.surface.find_text("calibrated");
  const DrawCall* before = sc.surface.find_text("before calibration");
  ASSERT_TRUE(own && before);
  // The base profile takes the row above the curve, although the curve was added to the scene
  // before the caption was set.
  EXPECT_GT(own->b, before->b) << "first";
  EXPECT_FALSE(sc.surface.lines_in(kBrightRed).empty());
}

}  // namespace
}  // namespace halveron::graphics::test
