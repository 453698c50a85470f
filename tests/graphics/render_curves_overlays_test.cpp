/*
 * Draws small made-up rivers and checks the drawing calls they leave behind: which colours carry
 * lines, where those lines run and in what order. A test fills the 1-based arrays of a Scene, with
 * distance in record 0 and temperature in record 1, sets options and calls draw, which clears the
 * recording first, so later checks see just the latest drawing. Data and options carry over from
 * one draw to the next within a test. Distances come back negated, since the horizontal axis runs
 * in minus km with upstream on the left.
 */
#include <gtest/gtest.h>

#include "records/record.h"
#include "render_scene.h"

namespace halveron::graphics::test {
namespace {

// Segments of one colour as (from km, to km) pairs, km being minus u.
std::vector<std::pair<double, double>> spans(const RecordingSurface& s, graphics::Rgb colour) {
  std::vector<std::pair<double, double>> out;
  for (const DrawCall& l : s.lines_in(colour)) out.emplace_back(-l.a, -l.c);
  return out;
}

// The product is taken in float, as in Scene::river, and widened afterwards, so expected positions
// carry the same rounding; 2.5 miles gives about 4.0225 km.
double km(float mile) { return mile * 1.609f; }

TEST(RenderCurves, SaturationCurveOnlyOnDissolvedOxygen) {
  // Record 20 is filled in every pass, so a missing curve for records 6 and 1 comes from the
  // choice of record and not from absent data. Five points make four segments.
  for (int r : {5, 6, 1}) {
    Scene sc;
    sc.river(0.0f, 10.0f, 5);
    sc.fill(5, 6.0f);
    sc.fill(6, 3.0f);
    sc.fill(20, 8.5f);
    sc.draw(r);
    EXPECT_EQ(sc.surface.lines_in(kBrightCyan).size(), r == 5 ? 4u : 0u) << "record " << r;
  }
}

TEST(RenderCurves, ZeroTemperatureBreaksProfiles) {
  Scene sc;
  sc.river(0.0f, 10.0f, 5);
  sc.fill(5, 6.0f);
  sc.fill(20, 8.0f);
  sc.g->plot_data(1, 3) = 0.0f;  // junction 3 frozen out
  sc.draw(5);
  // The segment ending at junction 3 goes; the one starting there stays.
  auto pred = spans(sc.surface, kBrightRed);
  // Junctions stand at 0, 2.5, 5, 7.5 and 10 miles. Without stretch 2-3 there remain 0 to 2.5, 5
  // to 7.5 and 7.5 to 10. The count is asserted because the elements are indexed next.
  ASSERT_EQ(pred.size(), 3u);
  EXPECT_TRUE(near(pred[0].first, km(0)) && near(pred[0].second, km(2.5f)));
  EXPECT_TRUE(near(pred[1].first, km(5)) && near(pred[1].second, km(7.5f)));
  EXPECT_EQ(sc.surface.lines_in(kBrightCyan).size(), 3u);

  // The temperature profile itself also breaks at the segment starting there.
  sc.draw(1);
  pred = spans(sc.surface, kBrightRed);
  // Here the zero is the plotted value itself, so both 2-3 and 3-4 go; what remains is 1-2 and
  // 4-5, the latter starting at 7.5 miles.
  ASSERT_EQ(pred.size(), 2u);
  EXPECT_TRUE(near(pred[1].first, km(7.5f)));
}

// Point i of a channel quantity is the channel from junction i up to junction i + 1: the
// flow runs level along each channel and steps where an inflow joins, at its junction.
TEST(RenderCurves, ChannelQuantitiesStepAtTheJunctions) {
  Scene sc;
  sc.river(0.0f, 3.0f, 4);
  sc.values(31, {150.0f, 150.0f, 100.0f, 100.0f});  // 50 cfs join at junction 3
  sc.values(5, {6.0f, 6.0f, 7.0f, 7.0f});
  sc.draw(31);
  const std::vector<DrawCall> flow = sc.surface.lines_in(kBrightRed);
  // Lines alternate level, step, level, step, and a step without height is recorded too, such as
  // 150 to 150 at junction 2. Index 3 is therefore the second step, at 2 miles or 3.218 km, where
  // 150 falls to 100.
  ASSERT_EQ(flow.size(), 6u) << "a level and a step per channel";
  const double j2 = -1.609, j3 = -2 * 1.609;
  EXPECT_TRUE(near(flow[0].a, 0.0) && near(flow[0].c, j2) && near(flow[0].b, 150) && near(flow[0].d, 150));
  EXPECT_TRUE(near(flow[3].a, j3) && near(flow[3].c, j3) && near(flow[3].b, 150) && near(flow[3].d, 100))
      << "the step of the inflow stands at junction 3";
  sc.draw(5);
  EXPECT_EQ(sc.surface.lines_in(kBrightRed).size(), 3u) << "a junction quantity joins its points";
}

TEST(RenderCurves, SensitivityCurvesAndLegendOnlyWithSensitivity) {
  Scene sc;
  sc.river(0.0f, 10.0f, 3);
  sc.fill(5, 6.0f);
  for (int i = 1; i <= 3; ++i) {
    for (int c = 1; c <= 2; ++c) {
      // Curve 1 lies below the base value of 6 and curve 2 above it, at 11, just past an axis that
      // ends at 10.
      sc.g->sens_curve(1, i, c) = 20.0f;
      sc.g->sens_curve(5, i, c) = c == 1 ? 5.0f : 11.0f;
    }
  }
  sc.g->curve_value[1] = 20.0f;
  sc.g->curve_value[2] = -20.0f;
  sc.opt.parcode = "CSET    ";

  sc.draw(5);
  EXPECT_TRUE(sc.surface.lines_in(kBrightBlue).empty());
  EXPECT_TRUE(sc.surface.lines_in(kBrightGreen).empty());
  EXPECT_FALSE(sc.surface.find_text("  Base Model"));
  // The curve values are already in the arrays, yet the 11 must not raise the axis while the
  // curves are switched off.
  EXPECT_TRUE(near(sc.ytop(), 10));

  sc.opt.sensflag = true;
  sc.draw(5);
  EXPECT_TRUE(near(sc.ytop(), 20)) << "curve 2 reaches 11";
  // Two curve segments and one legend line each.
  EXPECT_EQ(sc.surface.lines_in(kBrightBlue).size(), 3u);
  EXPECT_EQ(sc.surface.lines_in(kBrightGreen).size(), 3u);
  const DrawCall* plus = sc.surface.find_text(" +20. CSET");
  const DrawCall* minus = sc.surface.find_text(" -20. CSET");
  const DrawCall* base = sc.surface.find_text("  Base Model");
  // Asserted before the pointers are read, since a text that was not drawn gives a null pointer.
  ASSERT_TRUE(plus && minus && base);
  EXPECT_EQ(plus->colour, kBlack);
  // Curve 1 keeps its row; the rows above it are one font cell (17 pixels) apart, not the
  // 15 of the original layout, so their texts do not cover each other.
  EXPECT_TRUE(near(plus->a, -sc.xmax() + 500 * sc.px()) && near(plus->b, sc.ytop() + 45 * sc.py()));
  EXPECT_TRUE(near(minus->a, plus->a) && near(base->a, plus->a));
  EXPECT_TRUE(near(minus->b, plus->b + 17 * sc.py()) && near(base->b, minus->b + 17 * sc.py()));
  // The printed maximum takes in the sensitivity curves; the base profile alone would give 6.
  EXPECT_TRUE(sc.surface.find_text("max=     11.00"));

  // A set of one run shows one curve.
  sc.opt.sens_curves = 1;
  // Curve 2 still has its data, so the run count alone must keep out both its line and its legend
  // row.
  sc.draw(5);
  EXPECT_TRUE(sc.surface.lines_in(kBrightGreen).empty());
  EXPECT_FALSE(sc.surface.find_text(" -20. CSET"));
}

TEST(RenderCurves, PredictedProfileLiesOverSensitivityCurves) {
  Scene sc;
  sc.river(0.0f, 10.0f, 3);
  sc.fill(5, 6.0f);
  sc.opt.sensflag = true;
  for (int i = 1; i <= 3; ++i) sc.g->sens_curve(1, i, 1) = sc.g->sens_curve(1, i, 2) = 20.0f;
  sc.draw(5);
  const auto& calls = sc.surface.calls();
  // The last green line is compared with the first red one, so all of curve 2 must be recorded
  // before the profile starts. Later calls paint over earlier ones.
  std::size_t last_sens = 0, first_pred = calls.size();
  for (std::size_t k = 0; k < calls.size(); ++k) {
    if (calls[k].op != DrawOp::line_to) continue;
    if (calls[k].colour == kBrightGreen) last_sens = k;
    if (calls[k].colour == kBrightRed && k < first_pred) first_pred = k;
  }
  EXPECT_LT(last_sens, first_pred);
}

TEST(RenderCurves, UnknownColourNameDrawsBlack) {
  Scene sc;
  sc.river(0.0f, 10.0f, 3);
  sc.fill(5, 6.0f);
  sc.opt.predcolr = "Bright Red";
  sc.draw(5);
  EXPECT_TRUE(sc.surface.lines_in(kBrightRed).empty());
  // Black is also used for other lines, such as the frame, so only lines level at 6 count as the
  // profile: two segments for three points.
  int at_six = 0;
  for (const DrawCall& l : sc.surface.lines_in(kBlack)) at_six += near(l.b, 6.0) && near(l.d, 6.0);
  EXPECT_EQ(at_six, 2);
}

TEST(RenderOverlays, StandardsFormOneSteppedLineCutAtTheFrame) {
  Scene sc;
  sc.river(0.0f, 20.0f, 5);  // 0 to 32.18 km
  sc.fill(5, 6.0f);
  MeasuredData& o = sc.obs;
  // Appends one standard. The count is raised before it is used as the index because the arrays
  // start at 1.
  auto standard = [&o](int r, float value, float upper_km, float lower_km) {
    int k = ++o.n_standards;
    o.std_record[k] = r;
    o.std_value[k] = value;
    o.std_km_upper[k] = upper_km;
    o.std_km_lower[k] = lower_km;
  };
  standard(5, 5.0f, 40.0f, 20.0f);  // reaches beyond the river: cut at XMAX
  standard(6, 3.0f, 30.0f, 0.0f);   // another record
  standard(5, 4.0f, 20.0f, 0.0f);
  standard(5, 2.0f, 50.0f, 32.18f);  // starts at XMAX: not drawn
  sc.draw(5);
  std::vector<DrawCall> lines = sc.surface.lines_in(kBrightGreen);
  // The two record 5 standards meet at 20 km and give a level at 5, a step down to 4 and a level
  // at 4. The record 6 entry stored between them neither adds a line nor breaks the join.
  ASSERT_EQ(lines.size(), 3u);
  double xmax = sc.xmax();
  EXPECT_TRUE(near(lines[0].a, -xmax) && near(lines[0].c, -20.0) && near(lines[0].b, 5.0) && near(lines[0].d, 5.0));
  EXPECT_TRUE(near(lines[1].a, -20.0) && near(lines[1].c, -20.0) && near(lines[1].b, 5.0) && near(lines[1].d, 4.0));
  EXPECT_TRUE(near(lines[2].a, -20.0) && near(lines[2].c, 0.0, 1e-9) && near(lines[2].b, 4.0));
}

TEST(RenderOverlays, BoundariesAndMarkersInsideTheRiverOnly) {
  Scene sc;
  sc.river(0.0f, 20.0f, 5);
  sc.fill(5, 6.0f);
  sc.obs.n_boundaries = 2;
  sc.obs.boundary_km[1] = 10.0f;
  sc.obs.boundary_km[2] = 0.0f;  // on the frame: not drawn
  sc.obs.n_markers = 1;
  sc.obs.marker_km[1] = 16.0f;
  sc.obs.marker_label[1] = records::fixed("Mill Creek", 40);
  sc.draw(5);
  std::vector<DrawCall> seg = sc.surface.lines_in(kBrightBlue);
  ASSERT_EQ(seg.size(), 1u);
  EXPECT_TRUE(near(seg[0].a, -10.0) && near(seg[0].b, sc.ytop()) && near(seg[0].d, 0.0, 1e-9));
  const DrawCall* caption = sc.surface.find_text("Segment Boundary");
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->rotation, 900);
  EXPECT_EQ(caption->font_height, 10);
  // The caption stands 10 pixels to the left of its line, which is upstream, and 350 pixels below
  // the top of the frame.
  EXPECT_TRUE(near(caption->a, -10.0 - 10 * sc.px()) && near(caption->b, sc.ytop() - 350 * sc.py()));
  const DrawCall* marker = sc.surface.find_text("Mill Creek");
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->colour, kBrightRed);
}

TEST(RenderOverlays, MeasuredRangesMeansAndLabels) {
  Scene sc;
  sc.river(1.0f, 20.0f, 5);  // XMIN 1.609 km
  sc.fill(5, 6.0f);
  MeasuredData& o = sc.obs;
  auto station = [&o](const char* label, float km_at, float lo, float mean, float hi) {
    // Appends one station with values for record 5 only; a zero minimum and maximum stand for a
    // station that has just a mean.
    int k = ++o.n_stations;
    o.station_label[k] = label;
    o.station_km[k] = km_at;
    o.meas_present(5, k) = 1;
    o.meas_min(5, k) = lo;
    o.meas_mean(5, k) = mean;
    o.meas_max(5, k) = hi;
  };
  station("RNG", 10.0f, 4.0f, 5.0f, 7.0f);   // range, crossbars, dot, label above the range
  station("DOT", 20.0f, 0.0f, 6.5f, 0.0f);   // only a mean: dot with its label above it
  station("LOW", 25.0f, 5.0f, 3.0f, 8.0f);   // mean below minimum: range but no dot
  station("DWN", 1.0f, 4.0f, 5.0f, 7.0f);    // below XMIN: nothing
  sc.draw(5);
  double px = sc.px(), py = sc.py();

  std::vector<DrawCall> lines = sc.surface.lines_in(kBrightMagenta);
  // Each station gives its range line, then the crossbar at the minimum, then the one at the
  // maximum, so LOW begins at index 3.
  ASSERT_EQ(lines.size(), 6u);  // two ranges with two crossbars each
  EXPECT_TRUE(near(lines[0].a, -10.0) && near(lines[0].b, 4.0) && near(lines[0].d, 7.0));
  EXPECT_TRUE(near(lines[1].a, -10.0 + 4 * px) && near(lines[1].c, -10.0 - 4 * px) && near(lines[1].b, 4.0));
  EXPECT_TRUE(near(lines[3].a, -25.0) && near(lines[3].d, 8.0));

  std::vector<DrawCall> dots = sc.surface.of(DrawOp::filled_ellipse);
  ASSERT_EQ(dots.size(), 2u);
  // A dot is an ellipse reaching 3 pixels to each side of the mean, given here by its opposite
  // corners.
  EXPECT_TRUE(near(dots[0].a, -10.0 + 3 * px) && near(dots[0].b, 5.0 + 3 * py) && near(dots[0].d, 5.0 - 3 * py));
  EXPECT_TRUE(near(dots[1].a, -20.0 + 3 * px) && near(dots[1].b, 6.5 + 3 * py));

  const DrawCall* rng = sc.surface.find_text("RNG");
  const DrawCall* dot = sc.surface.find_text("DOT");
  const DrawCall* low = sc.surface.find_text("LOW");
  ASSERT_TRUE(rng && dot && low);
  EXPECT_TRUE(near(rng->a, -10.0 - 12 * px) && near(rng->b, 7.0 + 14 * py));
  // With no range to clear, the label is placed from the mean, 17 pixels up, instead of 14 pixels
  // above the maximum.
  EXPECT_TRUE(near(dot->b, 6.5 + 17 * py));
  EXPECT_TRUE(near(low->b, 8.0 + 14 * py));
  EXPECT_EQ(sc.texts_where([](const DrawCall& c) { return c.text == "RNG"; }).size(), 1u);
  EXPECT_FALSE(sc.surface.find_text("DWN"));

  // Without labels and crossbars only the ranges and dots remain; without overlays nothing.
  sc.opt.lablflag = sc.opt.cbarflag = false;
  sc.draw(5);
  EXPECT_EQ(sc.surface.lines_in(kBrightMagenta).size(), 2u);
  EXPECT_FALSE(sc.surface.find_text("RNG"));
  sc.opt.overflag = false;
  sc.draw(5);
  EXPECT_TRUE(sc.surface.lines_in(kBrightMagenta).empty());
  EXPECT_TRUE(sc.surface.of(DrawOp::filled_ellipse).empty());
}

TEST(RenderHelpers, ColourNamesAndCentring) {
  // The expected value packs red + 256 * green + 65536 * blue. A gray has three equal parts, hence
  // the factor 65793 = 65536 + 256 + 1.
  struct Colour {
    const char* name;
    float rgb;
  };
  const Colour colours[] = {
      {"bright blue", 255.0f * 65536},     {"bright magenta", 255.0f + 255.0f * 65536},
      {"light gray", 192.0f * 65793},      {"dark yellow", 128.0f + 128.0f * 256},
      {"bright magentas", 255.0f + 255.0f * 65536},  // compared over 14 characters
      {"Bright Red", 0},                   {"black", 0},
      {"", 0},                             {"bright re", 0},
  };
  for (const Colour& c : colours) {
    // Starting at -1 exposes a name that leaves the output unset, even where black, which is 0, is
    // expected.
    float value = -1;
    colour_rgb(c.name, value);
    EXPECT_EQ(value, c.rgb) << c.name;
  }
  // Labels are centred in 40 characters with the left margin rounded down: ABC gets (40 - 3) / 2 =
  // 18 blanks, and 39 characters get none.
  struct Centre {
    std::string in, out;
  };
  const Centre centres[] = {
      {"ABC", std::string(18, ' ') + "ABC"},
      {"", std::string(40, ' ')},
      {std::string(39, 'x'), std::string(39, 'x')},
      {std::string(40, 'y'), std::string(40, 'y')},
  };
  for (const Centre& c : centres) {
    std::string text = c.in;
    centre_label(text);
    EXPECT_EQ(text, records::fixed(c.out, 40)) << "'" << c.in << "'";
  }
}

}  // namespace
}  // namespace halveron::graphics::test
