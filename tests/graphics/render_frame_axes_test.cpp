/*
 * Draws a record over a short river and checks what surrounds the curves: the axis top and its
 * labels, grid, metric scale, distance ticks, titles and header. Each case fills a Scene, draws,
 * and then finds most texts and lines by where they stand, since several share a colour. The
 * expected positions are built from xmin(), xmax(), ytop() and the pixel sizes px() and py(), read
 * after draw() because the top follows from the values drawn. River kilometres are negative
 * across, so xmax lies at the left edge of the frame.
 */
#include <gtest/gtest.h>

#include "records/record.h"
#include "render_scene.h"

namespace halveron::graphics::test {
namespace {

// Texts drawn at one across position, top to bottom as drawn.
std::vector<std::string> texts_at_u(const Scene& sc, double u, int rotation = 0) {
  std::vector<std::string> out;
  for (const DrawCall& c : sc.texts_where([&](const DrawCall& c) { return near(c.a, u, 1e-6) && c.rotation == rotation; })) {
    out.push_back(c.text);
  }
  return out;
}

// offs is the distance in pixels of the left title from the frame. Zero marks the case where the
// title moves further out and is checked by limits instead.
struct AxisCase {
  int r;
  std::vector<float> y;
  double ytop;
  const char* first_label;
  const char* last_label;
  int offs;
};

TEST(RenderFrameAxes, AxisTopLabelsAndTitleOffset) {
  // The top is the next number of the form 1, 2 or 5 times a power of ten above the larger of the
  // maximum and the record's floor. Record 5 with a maximum of 7.8 is raised to 9 and gets 10;
  // record 24 with 300 gets 500.
  const AxisCase cases[] = {
      {5, {2.1f, 5.0f, 7.8f}, 10, "      0", "     10", 43},     // floor 9 of dissolved oxygen
      {5, {1.0f, 2.0f, 3.0f}, 10, "      0", "     10", 43},
      {1, {12.0f, 20.0f, 25.0f}, 50, "      0", "     50", 43},  // temperature floor 49
      {8, {1.0f, 2.0f, 0.5f}, 5, "    0.0", "    5.0", 50},     // nitrogen floor 4
      {21, {0.5f, 0.2f, 0.1f}, 5, "    0.0", "    5.0", 50},    // reaeration floor 4
      {24, {1.0f, 10.0f, 3.0f}, 20, "      0", "     20", 43},   // exactly 10 is not below 10
      {24, {1.0f, 9.99f, 3.0f}, 10, "      0", "     10", 43},
      // Five digits reach 46 pixels left of the frame: the title moves out to clear them.
      {24, {7000.0f, 10.0f, 3.0f}, 10000, "      0", "  10000", 0},
      {24, {300.0f, 0.0f, 3.0f}, 500, "      0", "    500", 50},
      {24, {1.5f, 0.0f, 0.0f}, 2, "    0.0", "    2.0", 50},
      {24, {0.0f, 0.0f, 0.0f}, 0.1, "   0.00", "   0.10", 54},  // no floor: the smallest top
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "record " << c.r << " ytop " << c.ytop);
    Scene sc;
    sc.river(0.0f, 20.0f, 3);
    sc.values(c.r, c.y);
    sc.draw(c.r);
    ASSERT_TRUE(near(sc.ytop(), c.ytop));
    std::vector<std::string> labels = texts_at_u(sc, -sc.xmax() - 64 * sc.px());
    ASSERT_EQ(labels.size(), 11u);
    EXPECT_EQ(labels.front(), c.first_label);
    EXPECT_EQ(labels.back(), c.last_label);

    std::vector<DrawCall> grid = sc.surface.lines_in(kLightGray);
    // The lines at 0 and at the top would fall on the frame, which leaves nine: with a top of 20
    // the third stands at 6.
    ASSERT_EQ(grid.size(), 9u);
    for (int k = 1; k <= 9; ++k) {
      EXPECT_TRUE(near(grid[k - 1].b, k * 0.1 * c.ytop, 1e-5));
      EXPECT_TRUE(near(grid[k - 1].a, -sc.xmax()) && near(grid[k - 1].c, -sc.xmin()));
    }
    if (c.offs > 0) {
      std::vector<std::string> left_title = texts_at_u(sc, -sc.xmax() - c.offs * sc.px(), 900);
      EXPECT_EQ(left_title.size(), 1u);
    } else {
      // The title's 17-pixel cell ends where the widest label's digits begin (9 pixels each).
      std::vector<DrawCall> turned = sc.texts_where([&](const DrawCall& t) { return t.rotation == 900 && t.a < -sc.xmax(); });
      ASSERT_EQ(turned.size(), 1u);
      // The label begins 64 pixels out, and its two leading blanks take 2 * 0.53 * 17 = 18.02 of
      // them, so the digits start 45.98 pixels from the frame. The title must then begin at least
      // 62.98 pixels out.
      const double label_left = -sc.xmax() + (-64 + 2 * 0.53 * 17) * sc.px();
      EXPECT_LE(turned[0].a + 17 * sc.px(), label_left + 1e-6);
      EXPECT_LT(turned[0].a, -sc.xmax() - 60 * sc.px());
    }
  }
}

TEST(RenderFrameAxes, ValueExtremesAndCentredTitles) {
  Scene sc;
  sc.river(0.0f, 20.0f, 3);
  sc.values(5, {2.1f, 5.0f, 7.8f});
  sc.draw(5);
  const DrawCall* max = sc.surface.find_text("max=      7.80");
  const DrawCall* min = sc.surface.find_text("min=      2.10");
  ASSERT_TRUE(max && min);
  EXPECT_TRUE(near(max->a, -sc.xmax() + 800 * sc.px()) && near(max->b, sc.ytop() + 75 * sc.py()));
  EXPECT_TRUE(near(min->a, -sc.xmax() + 650 * sc.px()));
  // "Dissolved Oxygen (mg/L)" is 23 characters: 8 blanks centre it in 40.
  const DrawCall* title = sc.surface.find_text("        Dissolved Oxygen (mg/L)");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->rotation, 900);
  EXPECT_TRUE(near(title->b, sc.ytop() - 450 * sc.py()));
}

TEST(RenderFrameAxes, MetricScaleOnTheRight) {
  struct Case {
    int r;
    float top_value;
    double ytop, factor, step;
    std::size_t labels;
    const char* last_label;
    int ticks;  // only the first nine steps get a tick
  };
  // factor turns the plotted unit into the metric one, and the labels count metric steps from 0 up
  // to the top. For flow, 2000 * 0.02832 = 56.64 leaves room for 0 to 50 in tens, six labels, and
  // the zero has no tick.
  const Case cases[] = {
      {31, 1500.0f, 2000, 0.02832, 10, 6, "50", 5},          // flow: 56.64 cu m/s
      {33, 1.5f, 2, 0.3048, 0.1, 7, "0.60", 6},              // depth: 0.6096 m
      {24, 1500.0f, 2000, 92.9368, 10000, 19, "180000", 9},  // oxygen demand: 185873.6
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "record " << c.r);
    Scene sc;
    sc.river(0.0f, 20.0f, 3);
    sc.values(c.r, {c.top_value, 0.0f, 0.0f});
    sc.draw(c.r);
    ASSERT_TRUE(near(sc.ytop(), c.ytop));
    double right = -sc.xmin() + 4 * sc.px();
    std::vector<DrawCall> labels = sc.texts_where([&](const DrawCall& t) { return near(t.a, right, 1e-6) && t.rotation == 0; });
    ASSERT_EQ(labels.size(), c.labels);
    EXPECT_EQ(labels.back().text, c.last_label);
    for (std::size_t k = 0; k < labels.size(); ++k) {
      // Label k stands where its metric value falls on the left scale: 10 cu m/s is at 10 /
      // 0.02832 = 353.1 cfs, raised by 8 pixels.
      EXPECT_TRUE(near(labels[k].b, k * c.step / c.factor + 8 * sc.py(), 1e-4)) << k;
    }
    int ticks = 0;
    for (const DrawCall& l : sc.surface.lines_in(kBlack)) {
      // Other black lines are drawn too, so a tick is known by its place: a level line running 10
      // pixels inwards from the right edge.
      if (near(l.a, -sc.xmin()) && near(l.c, -sc.xmin() - 10 * sc.px()) && near(l.b, l.d)) ++ticks;
    }
    EXPECT_EQ(ticks, c.ticks);
  }
}

TEST(RenderFrameAxes, FlowTitlesInBothUnits) {
  Scene sc;
  sc.river(0.0f, 20.0f, 3);
  sc.values(31, {1500.0f, 900.0f, 400.0f});
  sc.draw(31);
  // Each title is centred in 40 columns for itself: (40 - 10) / 2 = 15 blanks on the left, (40 -
  // 13) / 2 = 13 on the right.
  const DrawCall* left = sc.surface.find_text(std::string(15, ' ') + "Flow (cfs)");
  const DrawCall* right = sc.surface.find_text(std::string(13, ' ') + "Flow (cu m/s)");
  ASSERT_TRUE(left && right);
  EXPECT_TRUE(near(right->a, -sc.xmin() + 43 * sc.px()) && right->rotation == 900);
}

// Both turned titles name the quantity and its unit, those the label table left blank or
// gave a placeholder unit too.
TEST(RenderFrameAxes, EveryAxisNamesItsQuantityAndUnit) {
  const std::pair<int, const char*> titles[] = {
      {12, "Chloride (mg/L)"}, {13, "Sulfate (mg/L)"}, {3, "Total Dissolved Solids (mg/L)"},
      {4, "Conservative Substance (mg/L)"}, {2, "Salinity (ppt)"}, {8, "Nitrogenous BOD (mg/L)"},
      {37, "Cross-Sectional Area (sq ft)"}, {23, "CBOD Settling Rate (per day)"}};
  for (const auto& [r, title] : titles) {
    Scene sc;
    sc.river(0.0f, 20.0f, 3);
    sc.values(r, {1.0f, 2.0f, 3.0f});
    set_conservative_unit(*sc.g, "CONS");  // what a run with a CONS group leaves
    sc.draw(r);
    std::vector<std::string> turned;
    for (const DrawCall& t : sc.texts_where([](const DrawCall& c) { return c.rotation == 900; })) {
      turned.push_back(std::string(records::trimmed(t.text.substr(t.text.find_first_not_of(' ')))));
    }
    ASSERT_EQ(turned.size(), 2u) << r;
    EXPECT_EQ(turned[0], title) << r;
    // Record 37 has a metric unit of its own; the other records tried here show one title on both
    // sides.
    if (r != 37) {
      EXPECT_EQ(turned[1], title) << r;
    } else {
      EXPECT_EQ(turned[1], "Cross-Sectional Area (sq m)");
    }
  }
}

TEST(RenderFrameAxes, UnitWithoutMetricRepeatsLeftLabelsOnTheRight) {
  Scene sc;
  sc.river(0.0f, 20.0f, 3);
  sc.values(38, {6.0f, 2.0f, 0.0f});  // travel time, days: top 10
  sc.draw(38);
  double right = -sc.xmin() + 4 * sc.px();
  std::vector<DrawCall> labels = sc.texts_where([&](const DrawCall& c) { return near(c.a, right, 1e-6) && c.rotation == 0; });
  ASSERT_EQ(labels.size(), 11u);
  EXPECT_EQ(labels[0].text, "0");
  EXPECT_EQ(labels[10].text, "10");
  for (const DrawCall& l : sc.surface.lines_in(kBlack)) {
    EXPECT_FALSE(near(l.a, -sc.xmin()) && near(l.c, -sc.xmin() - 10 * sc.px())) << "metric tick drawn";
  }
}

TEST(RenderFrameAxes, KilometreAndMileTicksOfA27MileRiver) {
  Scene sc;
  // The 28 points stand one mile apart. The river ends at 27 * 1.609 = 43.443 km, so ticks every 5
  // km reach 40 and those every 5 miles reach 25; the labels come upper end first.
  sc.river(0.0f, 27.0f, 28);
  sc.fill(5, 6.0f);
  sc.draw(5);
  double px = sc.px(), py = sc.py(), ytop = sc.ytop();
  std::vector<std::string> km_labels, mile_labels;
  for (const DrawCall& c : sc.surface.of(DrawOp::draw_text)) {
    // Each scale has its own height, 5 pixels under the axis for kilometres and 15 over the frame
    // for miles, and that tells them apart.
    if (near(c.b, -5 * py, 1e-6)) km_labels.push_back(c.text);
    if (near(c.b, ytop + 15 * py, 1e-6)) mile_labels.push_back(c.text);
  }
  EXPECT_EQ(km_labels, (std::vector<std::string>{"  40   ", "  35   ", "  30   ", "  25   ", "  20   ", "  15   ",
                                                 "  10   ", "   5   "}));
  EXPECT_EQ(mile_labels, (std::vector<std::string>{"  25", "  20", "  15", "  10", "   5"}));
  // The mile tick of 25 miles stands at 40.225 km, hanging from the frame top.
  bool mile_tick = false;
  for (const DrawCall& l : sc.surface.lines_in(kBlack)) {
    if (near(l.a, -25 * 1.609, 1e-5) && near(l.b, ytop) && near(l.d, ytop - 10 * py)) mile_tick = true;
  }
  EXPECT_TRUE(mile_tick);
  const DrawCall* km_end = sc.surface.find_text(" 43.4");
  ASSERT_TRUE(km_end);
  EXPECT_TRUE(near(km_end->a, -sc.xmax() - 25 * px) && near(km_end->b, -15 * py));
  const DrawCall* mile_end = sc.surface.find_text(" 27.0");
  ASSERT_TRUE(mile_end);
  EXPECT_TRUE(near(mile_end->b, ytop + 25 * py));
  EXPECT_TRUE(sc.surface.find_text("River Kilometers") && sc.surface.find_text("River Miles"));
}

TEST(RenderFrameAxes, HeaderLineFromTheThreeFlags) {
  struct Case {
    bool title, date, file;
    const char* header;  // nullptr: no header drawn
  };
  const Case cases[] = {
      {false, false, true, "File /data/deck.txt"},
      {true, true, true, "HALVERON Version 1.15  Run at 09:41 on 03/14/2026  File /data/deck.txt"},
      {false, true, false, "Run at 09:41 on 03/14/2026"},
      {false, false, false, nullptr},
  };
  for (const Case& c : cases) {
    Scene sc;
    sc.river(0.0f, 20.0f, 3);
    sc.opt.titlflag = c.title;
    sc.opt.dateflag = c.date;
    sc.opt.fileflag = c.file;
    sc.opt.version = "HALVERON Version 1.15";
    // The header splits this stamp at the blank and puts each half into its own phrase; the parts
    // whose flags are on are joined with two blanks.
    sc.opt.runstamp = "09:41 03/14/2026";
    sc.opt.datafile = "/data/deck.txt";
    sc.draw(5);
    // Searches by height and not by text, so the case without flags would also find a header of
    // unexpected wording.
    std::vector<DrawCall> header = sc.texts_where([&](const DrawCall& t) { return near(t.b, sc.ytop() + 90 * sc.py(), 1e-6); });
    if (c.header == nullptr) {
      EXPECT_TRUE(header.empty());
    } else {
      ASSERT_EQ(header.size(), 1u);
      EXPECT_EQ(header[0].text, c.header);
      EXPECT_TRUE(near(header[0].a, -sc.xmax()));
    }
  }
}

TEST(RenderFrameAxes, TitleInUtf8CutAtColumn80ShowsWholeCharacters) {
  Scene sc;
  sc.river(0.0f, 20.0f, 3);
  // The one-byte letter in front makes the characters end on odd counts. Column 80 then holds the
  // first half of the last character, and 1 + 39 * 2 = 79 bytes are whole.
  std::string title = "a";
  for (int k = 0; k < 40; ++k) title += "\xC3\xA4";  // 81 bytes: the card's 80 columns cut the last
  sc.g->plot_title = records::fixed(title, 80);
  sc.draw(5);
  EXPECT_TRUE(sc.surface.find_text(title.substr(0, 79))) << "the cut character is left out";
  // A lone E4 before an ASCII letter is not valid UTF-8, so the text is taken as Latin-1 and comes
  // out with the two bytes C3 A4.
  sc.g->plot_title = records::fixed("Gew\xE4sser", 80);  // Latin-1
  sc.draw(5);
  EXPECT_TRUE(sc.surface.find_text("Gew\xC3\xA4sser"));
}

TEST(RenderFrameAxes, RiverOfNoLengthShowsOnlyAMessage) {
  for (int n : {3, 1, 0}) {
    Scene sc;
    // Both ends at mile 5 give a length of zero. The scene is built with at least two points, and
    // plot_npoints is then set to the count under test.
    sc.river(5.0f, 5.0f, std::max(n, 2));
    sc.g->plot_npoints = n;
    sc.fill(5, 6.0f);
    sc.draw(5);
    std::vector<DrawCall> texts = sc.surface.of(DrawOp::draw_text);
    ASSERT_EQ(texts.size(), 1u) << n << " points";
    EXPECT_EQ(texts[0].text, "NO RIVER LENGTH TO PLOT");
    EXPECT_TRUE(sc.surface.of(DrawOp::line_to).empty());
    EXPECT_TRUE(sc.surface.of(DrawOp::rectangle).empty());
  }
}

}  // namespace
}  // namespace halveron::graphics::test
