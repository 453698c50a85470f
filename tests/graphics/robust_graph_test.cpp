// Profiles and measured data at the edge of 32-bit reals: the graph is drawn, or replaced by
// one line of text, in finite coordinates and in a bounded number of drawing calls.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "graphics/measured_data.h"
#include "render_scene.h"

namespace halveron::graphics::test {
namespace {

namespace fs = std::filesystem;

bool all_finite(const RecordingSurface& s) {
  for (const DrawCall& c : s.calls())
    if (!std::isfinite(c.a) || !std::isfinite(c.b) || !std::isfinite(c.c) || !std::isfinite(c.d)) return false;
  return true;
}

TEST(RobustGraph, EnormousDistancesAndValues) {
  struct Case {
    const char* what;
    float mile_lo, mile_hi, value;
    bool drawn;  // a graph, or only the line that says why not
  };
  const Case cases[] = {
      // Found by the fuzzer: distances of -1.98E26 km made a tick count that no integer holds.
      {"a river 1E26 miles from its mouth", -1.23e26f, 1.0e20f, 5.0f, true},
      {"a river of 1E9 miles, a tick every 100 km", 0.0f, 1.0e9f, 5.0f, true},
      {"values of 1E25 give a metric axis beyond count", 0.0f, 20.0f, 1.0e25f, true},
      {"distances near the largest real", -1.0e38f, 1.0e38f, 5.0f, false},
      {"values near the largest real", 0.0f, 20.0f, 3.0e38f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene sc;
    sc.river(c.mile_lo, c.mile_hi, 11);
    sc.fill(31, c.value);
    sc.draw(31);
    EXPECT_TRUE(all_finite(sc.surface));
    EXPECT_LT(sc.surface.calls().size(), 20000u) << "ticks without end";
    EXPECT_EQ(sc.surface.find_text("VALUES TOO LARGE TO PLOT") == nullptr, c.drawn);
    EXPECT_EQ(sc.surface.of(DrawOp::rectangle).empty(), !c.drawn) << "the frame";
  }
}

TEST(RobustGraph, MeasuredDistancesBeyondTheLargestReal) {
  const fs::path dir = fs::temp_directory_path() / ("robust_graph_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* card;
    const char* message;
  } cases[] = {
      {"STA     R01           3E38", " ***** TYPE  2 FORMAT ERROR IN CARD   1 OF OVERLAY PLOTFILE: obs.dat        "},
      {"STD 05        5.0      3E38       0.0", " ***** TYPE  3 FORMAT ERROR IN CARD   1 OF OVERLAY PLOTFILE: obs.dat        "},
      {"MRK     -3E38 OUTFALL", " ***** TYPE  4 FORMAT ERROR IN CARD   1 OF OVERLAY PLOTFILE: obs.dat        "},
      {"SEG      3E38", " ***** TYPE  5 FORMAT ERROR IN CARD   1 OF OVERLAY PLOTFILE: obs.dat        "},
  };
  for (const Case& c : cases) {
    std::ofstream(dir / "obs.dat") << c.card << "\nEND\n";
    MeasuredData obs;
    model::CollectingSink window;
    ObsSource src;
    src.overlay_file = "obs.dat";
    src.directory = dir.string();
    src.window = &window;
    int nerror = 0;
    read_observations(obs, src, nerror);
    EXPECT_EQ(nerror, 1) << c.card;
    EXPECT_EQ(window.text().substr(0, window.text().find('\n')),
              std::string(c.message) + " (for " + (dir / "obs.dat").string() + ")")
        << c.card;
    EXPECT_EQ(obs.n_stations + obs.n_standards + obs.n_markers + obs.n_boundaries, 0) << c.card;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace halveron::graphics::test
