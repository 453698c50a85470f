/*
 * Checks the plot files from both sides: write_plot_records produces them, then either frames()
 * takes the raw bytes apart without the library's reader, or read_base_plot and
 * read_sensitivity_plot load them back into GraphicsState. The base run is written first, and the
 * sensitivity runs follow with sens_run counting from 1. Model arrays and record numbers count
 * from 1, while words inside a raw record count from 0. The fixture owns the directory, the open
 * files and the error count that the writer and readers share.
 */
#include "graphics/plot_files.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "graphics/units.h"

namespace halveron::graphics {
namespace {

namespace fs = std::filesystem;

// An independent reader of the record framing: a 4-byte little-endian count, the bytes,
// the count again. Returns the payloads; fails the test on a broken frame.
std::vector<std::vector<unsigned char>> frames(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Builds the number by shifts, so the result doesn't depend on the byte order of the machine.
  // The casts come before the shifts because a byte would otherwise be promoted to a signed int.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  };
  std::vector<std::vector<unsigned char>> out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    EXPECT_LE(at + 4, bytes.size());
    const std::uint32_t n = u32(at);
    EXPECT_LE(at + 8 + n, bytes.size());
    EXPECT_EQ(u32(at + 4 + n), n) << "trailing count of record " << out.size();
    out.emplace_back(bytes.begin() + static_cast<long>(at + 4), bytes.begin() + static_cast<long>(at + 4 + n));
    // Two counts of 4 bytes surround the payload: a record of 11 reals has 44 bytes of payload and
    // takes 52 in the file.
    at += 8 + n;
  }
  return out;
}

// Takes the k-th 4-byte word, counted from 0, and copies its bits into a float; a numeric
// conversion would change the value.
float real_at(const std::vector<unsigned char>& rec, std::size_t k) {
  std::uint32_t bits = static_cast<std::uint32_t>(rec[4 * k]) | static_cast<std::uint32_t>(rec[4 * k + 1]) << 8 |
                       static_cast<std::uint32_t>(rec[4 * k + 2]) << 16 | static_cast<std::uint32_t>(rec[4 * k + 3]) << 24;
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// Same word numbering as real_at, for the words that hold a count or a code.
std::int32_t int_at(const std::vector<unsigned char>& rec, std::size_t k) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(rec[4 * k]) | static_cast<std::uint32_t>(rec[4 * k + 1]) << 8 |
                                   static_cast<std::uint32_t>(rec[4 * k + 2]) << 16 |
                                   static_cast<std::uint32_t>(rec[4 * k + 3]) << 24);
}

// A run of 10 sections, miles 0..10, with distinct values in the quantities written.
std::unique_ptr<model::ModelState> ten_sections() {
  auto s = std::make_unique<model::ModelState>();
  s->n_channels = 10;
  s->n_junctions = 11;
  // Ten sections have eleven end points, so the loop runs one past the last channel; dispersion is
  // zero there.
  for (int i = 1; i <= 11; ++i) {
    s->junction_mile[i] = static_cast<float>(i - 1);
    s->channel_flow[i] = -250.0f;
    s->pred_nbod[i] = 1.0f + 0.1f * static_cast<float>(i);
    s->pred_no3[i] = 0.5f;
    s->pred_do[i] = 8.0f - 0.2f * static_cast<float>(i);
    s->reaeration_rate[i] = 0.4f + 0.01f * static_cast<float>(i);
    s->dispersion[i] = i <= 10 ? 20.0f : 0.0f;
  }
  // A zero at the first point, with 0.42 at the second, shows whether a reader has replaced the
  // first value or left it alone.
  s->reaeration_rate[1] = 0.0f;
  return s;
}

class PlotFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(testing::TempDir()) /
          (std::string("plot_files_") + testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run may have left; the tests check which files exist.
    fs::remove_all(dir);
    fs::create_directories(dir);
    files.directory = dir.string();
    fill_unit_tables(*g);
  }
  void TearDown() override {
    // Closed before the directory is removed, since some platforms refuse to delete an open file.
    files.close_all();
    fs::remove_all(dir);
  }
  fs::path dir;
  std::unique_ptr<GraphicsState> g = std::make_unique<GraphicsState>();
  PlotFiles files;
  model::CollectingSink window;
  int nerror = 0;
};

TEST_F(PlotFilesTest, BaseFileHoldsDistancesAndFortyRecordsOfElevenPoints) {
  auto s = ten_sections();
  write_plot_records(*s, *g, files, GraphRun{}, &window, nerror);
  // Closing flushes the writes, which frames() needs because it opens the file through a stream of
  // its own.
  files.close_all();
  EXPECT_EQ(nerror, 0);
  EXPECT_EQ(window.text(), "     ..... GRAPHICS DATA FOR PLOT 1 WRITTEN TO UNIT 11\n");
  EXPECT_FALSE(fs::exists(dir / "plotfile.ps1")) << "no sensitivity file without sensitivity";

  auto recs = frames(dir / "plotfile.pb1");
  // One distance record and forty value records, so recs[r] is value record r.
  ASSERT_EQ(recs.size(), 41u);
  // The distance record starts with the number of points, which shifts the distances by one word:
  // word 1 + 10 is the eleventh point, mile 10.
  ASSERT_EQ(recs[0].size(), 4u + 11u * 4u);
  EXPECT_EQ(int_at(recs[0], 0), 11);
  EXPECT_FLOAT_EQ(real_at(recs[0], 1 + 10), 10.0f * 1.609f);
  for (std::size_t r = 1; r <= 40; ++r) EXPECT_EQ(recs[r].size(), 44u) << "record " << r;
  EXPECT_EQ(real_at(recs[31], 0), 250.0f) << "flow is stored positive downstream";
  // Word 3 is the fourth point, hence pred_do[4].
  EXPECT_EQ(real_at(recs[5], 3), s->pred_do[4]);
  for (std::size_t i = 0; i < 11; ++i) {
    // Records 8 and 9 carry the same quantity, record 11 is the sum of two arrays, and record 7 is
    // reserved.
    EXPECT_EQ(real_at(recs[8], i), real_at(recs[9], i));
    EXPECT_EQ(real_at(recs[11], i), s->pred_nbod[static_cast<int>(i) + 1] + s->pred_no3[static_cast<int>(i) + 1]);
    EXPECT_EQ(real_at(recs[7], i), 0.0f);
  }
  EXPECT_EQ(real_at(recs[32], 10), 0.0f) << "no dispersion beyond the last channel";
}

// Every value record carries the model quantity the report prints for it; the reserved ones
// are zeros. Each array gets values of its own, so a record reading the wrong one shows.
TEST(PlotRecords, EachRecordCarriesItsQuantity) {
  using S = model::ModelState;
  // Records that copy one array unchanged. Record 31 changes the sign, record 11 adds two arrays,
  // and the reserved records have no source, so these are checked separately below.
  const std::pair<int, model::RealArray S::*> sources[] = {
      {1, &S::water_temp},       {2, &S::pred_salinity},    {3, &S::pred_tds},
      {4, &S::pred_cons},        {5, &S::pred_do},          {6, &S::pred_cbod},
      {8, &S::pred_nbod},        {9, &S::pred_nbod},        {10, &S::pred_no3},
      {12, &S::pred_chloride},   {13, &S::pred_sulfate},    {20, &S::do_saturation},
      {21, &S::reaeration_rate}, {22, &S::cbod_decay_rate}, {23, &S::cbod_settling_rate},
      {24, &S::sod},             {25, &S::nbod_decay_rate}, {32, &S::dispersion},
      {33, &S::channel_depth},   {34, &S::channel_width},   {35, &S::advective_velocity},
      {36, &S::mean_velocity},   {37, &S::channel_area},    {38, &S::travel_time},
  };
  auto s = std::make_unique<model::ModelState>();
  s->n_junctions = 4;
  float next = 1.0f;
  // All arrays are filled before the first check. pred_nbod is listed twice and filled twice, so
  // the checks compare with what the array holds afterwards, not with a remembered number.
  for (const auto& [r, array] : sources) {
    for (int i = 1; i <= 4; ++i) (s.get()->*array)[i] = next++;
  }
  for (int i = 1; i <= 4; ++i) s->channel_flow[i] = -next++;
  std::array<float, 4> out{};
  for (const auto& [r, array] : sources) {
    plot_record(*s, r, out);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i - 1)], (s.get()->*array)[i]) << "record " << r;
  }
  plot_record(*s, 31, out);
  EXPECT_EQ(out[2], -s->channel_flow[3]);
  plot_record(*s, 11, out);
  EXPECT_EQ(out[1], s->pred_nbod[2] + s->pred_no3[2]);
  // When record 7 is asked for, out still holds the sums of record 11, so zeros must really be
  // written and not merely left in place.
  for (int r : {7, 14, 19, 26, 27, 30, 39, 40}) {
    plot_record(*s, r, out);
    EXPECT_EQ(out, (std::array<float, 4>{})) << "reserved record " << r;
  }
}

TEST_F(PlotFilesTest, SensitivityRunsFollowTheCountAndReadBackBySet) {
  auto s = ten_sections();
  GraphRun run;
  run.sensflag = true;
  run.nsenrun = 4;
  // This first call writes the base run; the loop then adds one sensitivity run per call.
  write_plot_records(*s, *g, files, run, &window, nerror);
  // Two sets of two columns: runs carry DO offsets 1..4 so each can be told apart.
  const float values[4] = {-10.0f, 10.0f, -20.0f, 20.0f};
  for (int k = 1; k <= 4; ++k) {
    s->sens_run = k;
    for (int i = 1; i <= 11; ++i) s->pred_do[i] = static_cast<float>(k);
    // Runs 1 and 2 form the set with code 3, runs 3 and 4 the set with code 7.
    run.code_index = k <= 2 ? 3 : 7;
    run.value = values[k - 1];
    write_plot_records(*s, *g, files, run, &window, nerror);
  }
  ASSERT_EQ(nerror, 0);

  ASSERT_TRUE(read_base_plot(*g, files));
  EXPECT_EQ(g->plot_npoints, 11);
  EXPECT_EQ(g->plot_data(21, 1), 0.0f) << "the base run is not repaired";
  // Gives the number of runs in each set, and senscurv picks the set. Set 2 therefore starts after
  // the first set's two runs, at run 3.
  const int parncol[2] = {2, 2};
  g->senscurv = 2;
  int nsenrun = 0;
  ASSERT_TRUE(read_sensitivity_plot(*g, files, parncol, nsenrun));
  EXPECT_EQ(nsenrun, 4);
  // Indexed by record, point and curve. Curves 1 and 2 of the second set are runs 3 and 4,
  // recognised by their DO values.
  EXPECT_EQ(g->sens_curve(5, 6, 1), 3.0f);
  EXPECT_EQ(g->sens_curve(5, 6, 2), 4.0f);
  EXPECT_EQ(g->curve_value[1], -20.0f);
  EXPECT_EQ(g->curve_value[2], 20.0f);
  EXPECT_EQ(g->sens_curve(21, 1, 1), s->reaeration_rate[2]) << "first point of a rate takes the second's value";
  EXPECT_EQ(g->sens_curve(31, 1, 1), 250.0f) << "flow is not repaired";

  files.close_all();
  auto recs = frames(dir / "plotfile.ps1");
  // One record with the number of runs, then 41 for each run: a header with code and value, and
  // forty value records. The header of run 3 is therefore at 1 + 41 * 2 = 83.
  ASSERT_EQ(recs.size(), 1u + 4u * 41u);
  EXPECT_EQ(int_at(recs[0], 0), 4);
  EXPECT_EQ(int_at(recs[1 + 41 * 2], 0), 7);
  EXPECT_EQ(real_at(recs[1 + 41 * 2], 1), -20.0f);
}

TEST_F(PlotFilesTest, ReaderStepsOverRunsBeyondTwoCurves) {
  auto s = ten_sections();
  GraphRun run;
  run.sensflag = true;
  run.nsenrun = 4;
  write_plot_records(*s, *g, files, run, &window, nerror);
  for (int k = 1; k <= 4; ++k) {
    s->sens_run = k;
    for (int i = 1; i <= 11; ++i) s->pred_do[i] = static_cast<float>(k);
    run.value = static_cast<float>(k);
    write_plot_records(*s, *g, files, run, &window, nerror);
  }
  ASSERT_TRUE(read_base_plot(*g, files));
  const int parncol[2] = {3, 1};  // the first set's third run is never drawn
  int nsenrun = 0;
  g->senscurv = 1;
  ASSERT_TRUE(read_sensitivity_plot(*g, files, parncol, nsenrun));
  EXPECT_EQ(g->sens_curve(5, 1, 2), 2.0f);
  // The third run's parameter value is still read although its curve isn't kept.
  EXPECT_EQ(g->curve_value[3], 3.0f);
  g->senscurv = 2;
  ASSERT_TRUE(read_sensitivity_plot(*g, files, parncol, nsenrun));
  // Set 2 begins at run 4, so this value is right only if all three runs of the first set were
  // stepped over, including the one without a curve.
  EXPECT_EQ(g->sens_curve(5, 1, 1), 4.0f);
}

TEST_F(PlotFilesTest, FileThatCannotBeCreatedIsReportedWithItsPath) {
  // Opening a directory as a file for writing fails, which forces the error without depending on
  // permissions.
  fs::create_directory(dir / "plotfile.pb1");  // a directory where the file should go
  auto s = ten_sections();
  write_plot_records(*s, *g, files, GraphRun{}, &window, nerror);
  EXPECT_EQ(nerror, 1);
  EXPECT_EQ(window.text(), " ***** CANNOT WRITE FILE " + (dir / "plotfile.pb1").string() + "\n");
}

TEST_F(PlotFilesTest, ReadersRefuseIncompleteFiles) {
  // This is the same file object read_base_plot uses for the base run, so the test can write an
  // incomplete file by hand.
  PlotFile& f = files.base_file(1);
  ASSERT_TRUE(f.create((dir / "plotfile.pb1").string()));
  const float km[3] = {0.0f, 1.6f, 3.2f};
  f.write_distances(km);
  f.write_reals(km);  // one value record of forty
  EXPECT_FALSE(read_base_plot(*g, files));
  const int parncol[1] = {1};
  int nsenrun = 0;
  EXPECT_FALSE(read_sensitivity_plot(*g, files, parncol, nsenrun)) << "no sensitivity file was written";
}

}  // namespace
}  // namespace halveron::graphics
