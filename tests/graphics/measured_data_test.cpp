/*
 * Writes small card files to a temporary directory, has read_observations parse them, and checks
 * the arrays it fills, the error count, and the text sent to the window and to the report. ObsFile
 * holds the directory and the outputs of a read; read() writes the cards and then goes through
 * read_named(), which can also be called alone for a name with no file behind it. The card helpers
 * place text by column, because the position of a field decides its meaning. The expected messages
 * are compared character for character, blanks included.
 */
#include "graphics/measured_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace halveron::graphics {
namespace {

namespace fs = std::filesystem;

// A measured-data file in a fresh directory, read with read_observations into `obs`.
struct ObsFile {
  // The name is built from the seed and the test's name, so two ObsFile objects alive in one test
  // share a directory, and with it obs.dat and deck.out.
  fs::path dir = fs::temp_directory_path() / ("obs_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                              "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  MeasuredData obs;
  model::CollectingSink window;
  int nerror = 0;

  ObsFile() { fs::create_directories(dir); }
  // Removing the directory also removes deck.out, so a later ObsFile in the same test starts with
  // an empty report once this one is gone.
  ~ObsFile() { fs::remove_all(dir); }

  void read(const std::string& cards, const std::string& name = "obs.dat") {
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // read_named() has the file opened again.
    std::ofstream(dir / name) << cards;
    read_named(name);
  }
  // nerror and the window text are not reset here, so a second call on the same object adds to
  // what the first one left.
  void read_named(const std::string& name) {
    ObsSource src;
    src.overlay_file = name;
    src.directory = dir.string();
    src.window = &window;
    src.report_path = (dir / "deck.out").string();
    read_observations(obs, src, nerror);
  }
  // Gives an empty string when no report was written, since nothing can be copied from a stream
  // that failed to open.
  std::string report() const {
    std::ifstream in(dir / "deck.out");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// One card line: each piece starts at its (1-based) card column.
std::string card(std::initializer_list<std::pair<int, const char*>> pieces) {
  std::string line;
  for (const auto& [column, text] : pieces) {
    // Pads with blanks up to the column before the piece. After "STA" the length is 3; a piece for
    // column 9 grows it to 8, and the text starts at the ninth character. Pieces must come in
    // ascending order without overlap, or the resize cuts off earlier text.
    line.resize(static_cast<std::size_t>(column - 1), ' ');
    line += text;
  }
  return line + "\n";
}

// Label in columns 9-11, river mile in 23-32.
std::string sta(const char* label, const char* mile) { return card({{1, "STA"}, {9, label}, {23, mile}}); }

TEST(MeasuredData, StationWithDataStandardsMarkersBoundaries) {
  ObsFile f;
  // Data: record 1-2, minimum 6-15, mean 16-25, maximum 26-35. STD: record 5-6, value 8-17,
  // upper mile 18-27, lower 28-37. MRK: mile 5-14, label 16-55. SEG: mile 5-14.
  // NUM: count 32-33, second number 62-63. PAR: codes of 3 columns from 16.
  const std::string cards =
      sta("S01", "      10.0") + card({{1, "05"}, {6, "       4.1"}, {16, "       5.3"}, {26, "       6.8"}}) +
      card({{1, "STD"}, {5, "05"}, {8, "       5.0"}, {18, "      30.0"}, {28, "      12.0"}}) +
      card({{1, "STD"}, {5, "05"}, {8, "       4.0"}, {18, "      12.0"}, {28, "       0.0"}}) +
      card({{1, "MRK"}, {5, "       8.5"}, {16, "Mill Creek outfall"}}) + card({{1, "SEG"}, {5, "      12.0"}}) +
      card({{1, "NUM"}, {32, "03"}, {62, "01"}}) + card({{1, "PAR"}, {16, "005006008"}}) + "END\n";
  // A comment line is not special here: its type makes it a data card, and it has no station.
  f.read("! a comment\n" + cards);
  // The cards after the bad one are valid, yet no station is stored: reading ends at the first
  // error.
  EXPECT_EQ(f.nerror, 1);
  EXPECT_EQ(f.obs.n_stations, 0);

  // A new object, because f keeps its error count and window text. The same cards without the
  // comment line must now pass.
  ObsFile g;
  g.read(cards);
  const MeasuredData& o = g.obs;
  EXPECT_EQ(g.nerror, 0);
  EXPECT_EQ(g.window.text(), "");
  ASSERT_EQ(o.n_stations, 1);
  // The arrays count from 1, so index 1 is the first card of its kind.
  EXPECT_EQ(o.station_label[1], "S01");
  // Miles on the cards are stored as kilometres: 10.0 * 1.609 = 16.09.
  EXPECT_FLOAT_EQ(o.station_km[1], 16.09f);
  // Indexed by record, then station. Record 6 had no data card, so its flag stays 0.
  EXPECT_EQ(o.meas_present(5, 1), 1);
  EXPECT_EQ(o.meas_present(6, 1), 0);
  EXPECT_FLOAT_EQ(o.meas_min(5, 1), 4.1f);
  EXPECT_FLOAT_EQ(o.meas_mean(5, 1), 5.3f);
  EXPECT_FLOAT_EQ(o.meas_max(5, 1), 6.8f);
  ASSERT_EQ(o.n_standards, 2);
  EXPECT_EQ(o.std_record[2], 5);
  EXPECT_FLOAT_EQ(o.std_value[1], 5.0f);
  EXPECT_FLOAT_EQ(o.std_km_upper[1], 30.0f * 1.609f);
  EXPECT_FLOAT_EQ(o.std_km_lower[1], 12.0f * 1.609f);
  ASSERT_EQ(o.n_markers, 1);
  EXPECT_FLOAT_EQ(o.marker_km[1], 8.5f * 1.609f);
  // The label field, columns 16-55, is 40 wide and keeps its trailing blanks: 18 characters of
  // text and 22 blanks.
  EXPECT_EQ(o.marker_label[1], "Mill Creek outfall" + std::string(22, ' '));
  ASSERT_EQ(o.n_boundaries, 1);
  EXPECT_FLOAT_EQ(o.boundary_km[1], 12.0f * 1.609f);
  EXPECT_EQ(o.par_count, 3);
}

TEST(MeasuredData, FormatErrorsNameTheCardAndStopReading) {
  struct Case {
    const char* what;
    std::string cards;
    int type, card;
    const char* echo;
  };
  std::string s1 = sta("S01", "      10.0");
  // The limits are 30 stations and 10 boundaries, so the first card beyond them fails: card 31 and
  // card 11.
  std::string many_stations;
  for (int k = 0; k < 31; ++k) many_stations += s1;
  std::string many_boundaries;
  for (int k = 0; k < 11; ++k) many_boundaries += "SEG      12.0\n";
  const Case cases[] = {
      {"lower-case type is a data card", "sta     S01           10.0\n", 6, 1, "       [sta     S01           10.0"},
      {"data card before any station", "05         4.1       5.3       6.8\n", 6, 1, "       [05         4.1       5.3       6.8"},
      {"record index above 40", s1 + "41         4.1\n", 6, 2, "       [41         4.1"},
      {"blank line is record 0", s1 + "\n", 6, 2, "       ["},
      {"letters in a value", s1 + "05         abc\n", 3, 2, "       [05         abc"},
      {"letters in a standard", "STD 05       x.0\n", 3, 1, "       [STD 05       x.0"},
      {"letters in a marker mile", "MRK     eight Label\n", 4, 1, "       [MRK     eight Label"},
      {"letters in a boundary mile", "SEG      12a\n", 5, 1, "       [SEG      12a"},
      {"letters in a station mile", "STA     S01           1x.0\n", 2, 1, "       [STA     S01           1x.0"},
      {"letters in the NUM count", card({{1, "NUM"}, {32, "xx"}}), 0, 1, "       [NUM                            xx"},
      {"letters in a PAR code", "PAR             00a\n", 1, 1, "       [PAR             00a"},
      {"31 stations", many_stations, 2, 31, "       [STA     S01                 10.0"},
      {"11 boundaries", many_boundaries, 5, 11, "       [SEG      12.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObsFile f;
    f.read(c.cards + "END\n");
    char message[100];
    // The file name fills a field of 15 characters, here 7 for the name and 8 blanks.
    std::snprintf(message, sizeof message, " ***** TYPE %2d FORMAT ERROR IN CARD %3d OF OVERLAY PLOTFILE: obs.dat        ",
                  c.type, c.card);
    std::string echo = std::string(c.echo);
    // Seven blanks, the opening bracket and 43 columns of the card; a shorter card is padded so
    // that the closing bracket stays in the same place.
    echo.resize(7 + 1 + 43, ' ');
    std::string expected = std::string(message) + "\n" + echo + "]\n";
    EXPECT_EQ(f.nerror, 1);
    // The report keeps the layout; the window names the whole path beside it.
    EXPECT_EQ(f.report(), expected);
    EXPECT_EQ(f.window.text(), std::string(message) + " (for " + (f.dir / "obs.dat").string() + ")\n" + echo + "]\n");
  }
}

TEST(MeasuredData, WhatWasReadBeforeAnErrorStays) {
  ObsFile f;
  f.read(sta("S01", "      10.0") + "05         4.1       5.3       6.8\n" + sta("S02", "       5.0") +
         "05         abc\n" + "SEG      12.0\nEND\n");
  // The bad value belongs to S02, so S01's data stay, S02 exists without data, and the SEG card
  // behind the error is not read.
  EXPECT_EQ(f.nerror, 1);
  EXPECT_EQ(f.obs.n_stations, 2);
  EXPECT_EQ(f.obs.meas_present(5, 1), 1);
  EXPECT_EQ(f.obs.meas_present(5, 2), 0);
  EXPECT_EQ(f.obs.n_boundaries, 0);
}

TEST(MeasuredData, MissingEndMissingFileAndBlankName) {
  ObsFile f;
  // There is no END card. The error names card 3, one past the two cards in the file.
  f.read(sta("S01", "      10.0") + "05         4.1       5.3       6.8\n");
  EXPECT_EQ(f.nerror, 1);
  EXPECT_EQ(f.window.text(), " ***** PREMATURE END OF FILE AT CARD   3 OF OVERLAY PLOTFILE: obs.dat         (for " +
                                (f.dir / "obs.dat").string() + ")\n");
  EXPECT_EQ(f.obs.n_stations, 1);

  ObsFile g;
  // Truncates the report that f's read left in the shared directory, so the comparison below sees
  // just this line and the new message.
  std::ofstream(g.dir / "deck.out") << "REPORT\n";
  g.read_named("no_such_file_with_long_name.dat");
  // The name is cut to its 15-character field here, while the window also gets the full path.
  const std::string missing = " ***** OVERLAY PLOTFILE 1 DOES NOT EXIST: no_such_file_wi\n";
  EXPECT_EQ(g.nerror, 1);
  // The final newline is dropped so that the path can follow on the same line.
  EXPECT_EQ(g.window.text(), missing.substr(0, missing.size() - 1) + " (for " +
                                (g.dir / "no_such_file_with_long_name.dat").string() + ")\n");
  EXPECT_EQ(g.report(), "REPORT\n" + missing) << "appended to the closed report, in its layout";

  // Every read starts from nothing: a blank name leaves no data and no error.
  ObsFile h;
  h.read(sta("S01", "      10.0") + "END\n");
  ASSERT_EQ(h.obs.n_stations, 1);
  h.read_named("   ");
  EXPECT_EQ(h.obs.n_stations, 0);
  EXPECT_EQ(h.nerror, 0);
  EXPECT_EQ(h.window.text(), "");
}

}  // namespace
}  // namespace halveron::graphics
