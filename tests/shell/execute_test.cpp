/*
 * Runs `execute_deck` on a copy of a small deck and judges the result by three traces: the lines
 * collected in `window`, the calls noted by `views` and the files left in `dir`. A test sets
 * preferences and places its input files, then calls `load()` to point `app.files` at the deck,
 * then `execute()`. `app`, `window` and `views` last for the whole test, so a second execution
 * starts from what the first one left in them.
 */
#include "shell/execute.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/file_text.h"

namespace halveron::shell {
namespace {

namespace fs = std::filesystem;

using halveron::test_support::read_file;
using halveron::test_support::write_file;

// Returns the whole lines in their order, so a test can check how often a line occurs and also its
// exact text and sequence.
std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (l.find(part) != std::string::npos) out.push_back(l);
  }
  return out;
}

// All the callbacks append to one string, which makes their order part of the comparison. Nothing
// clears it, so it adds up over the executions of a test.
class RecordingViews : public Views {
 public:
  void base_run(const Application&) override { calls += "base;"; }
  void plot_window(Application&) override { calls += "plot;"; }
  void view_report(Application&) override { calls += "report;"; }
  void view_table(Application&) override { calls += "table;"; }
  std::string calls;
};

// Each test executes a copy of the small fixture river in a directory of its own.
class ExecuteTest : public testing::Test {
 protected:
  void SetUp() override {
    start = fs::current_path();
    dir = fs::weakly_canonical(fs::path(testing::TempDir()) /
                               (std::string("execute_") + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    deck_text = read_file(fs::path(HALVERON_FIXTURES) / "shell" / "small_river.dat");
  }
  void TearDown() override {
    // The process leaves `dir` before it is deleted, in case a test ended inside it.
    fs::current_path(start);
    fs::remove_all(dir);
  }
  void load(const std::string& name = "river.dat") {
    // A deck that is already there is kept, so a test can write a changed deck first and then call
    // `load()`. The path is absolute, which is why `derive_file_names` can do without a base
    // folder.
    if (!fs::exists(dir / name)) write_file(dir / name, deck_text);
    app.files.datafile = (dir / name).string();
    derive_file_names(app.files, "");
  }
  bool execute() { return execute_deck(app, window, views); }
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path start, dir;
  std::string deck_text;
  Application app;
  model::CollectingSink window;
  RecordingViews views;
};

TEST_F(ExecuteTest, ThreeSensitivityRunsSetBySetColumnByColumn) {
  // The closing zero in the TEMP row adds no run: two runs for COXY and one for TEMP make three.
  // With the base run that gives the four summaries expected in the report.
  write_file(dir / "river.sen", "COXY         10.0   -10.0\nTEMP          2.0     0.0\n");
  app.preferences.sensflag = true;
  app.preferences.plotflag = true;
  load();
  ASSERT_TRUE(execute()) << window.text();

  const std::vector<std::string> begin = {
      "     ..... BEGIN SENSITIVITY RUN  1 ON PARAMETER SET  1 AND COLUMN  1",
      "     ..... BEGIN SENSITIVITY RUN  2 ON PARAMETER SET  1 AND COLUMN  2",
      "     ..... BEGIN SENSITIVITY RUN  3 ON PARAMETER SET  2 AND COLUMN  1",
  };
  EXPECT_EQ(lines_with(window.text(), "BEGIN SENSITIVITY RUN"), begin);
  EXPECT_EQ(lines_with(read_file(dir / "river.out"), "BEGIN SENSITIVITY RUN"), begin);
  EXPECT_EQ(lines_with(read_file(dir / "river.out"), "SUMMARY OF PREDICTED").size(), 4u);
  EXPECT_EQ(lines_with(window.text(), "BASIC NETWORK DATA READ COMPLETE").size(), 1u) << "progress in the base run only";

  const std::string table = read_file(dir / "river.snt");
  ASSERT_EQ(lines_with(table, "CBOD Deoxy Rate").size(), 1u) << table;
  // The label takes the first 31 characters of a row, and the first perturbation stands in the
  // five after it.
  EXPECT_EQ(lines_with(table, "CBOD Deoxy Rate")[0].substr(31, 5), "  10.");
  EXPECT_EQ(lines_with(table, "Temperature").size(), 1u);
  EXPECT_NE(window.text().find("     ..... SENSITIVITY TABLE CREATED\n    ..... EXECUTION TERMINATED NORMALLY\n"),
            std::string::npos);

  EXPECT_EQ(views.calls, "base;plot;");
  EXPECT_EQ(app.graphics->overlay_file[1], records::fixed("small_river.ovl", 30));
  EXPECT_EQ(listing(), (std::vector<std::string>{"river.dat", "river.out", "river.pb1", "river.ps1", "river.sen",
                                                 "river.snt", "temp.txt"}));
  const std::string ps = read_file(dir / "river.ps1");
  ASSERT_GE(ps.size(), 12u);
  // Read as little-endian 32-bit numbers, the twelve bytes are 4, 3, 4: the length of the record,
  // the number of runs, and the length again. The explicit 12 is needed because the string would
  // otherwise end at its first zero byte.
  EXPECT_EQ(ps.substr(0, 12), std::string("\4\0\0\0\3\0\0\0\4\0\0\0", 12)) << "count record of three runs";
  // One run takes 16 + 40 * (8 + 44) = 2096 bytes, so three runs and the count record make 12 +
  // 6288 = 6300. The 8 fits a four-byte length before and after the 11 four-byte values.
  EXPECT_EQ(ps.size(), 12u + 3u * (16u + 40u * (8u + 11u * 4u)));
}

TEST_F(ExecuteTest, ZeroBetweenValuesRunsUnperturbedAndZeroRowsMakeNoRun) {
  // The zero in the SEDI row has a value after it, so its column is run; the REAER row has none
  // and makes no run. Runs are numbered without a gap, while the set number stays the row's
  // position, hence run 1 on set 2.
  write_file(dir / "river.sen", "REAER           0       0\nSEDI            0    10.0\n");
  app.preferences.sensflag = true;
  load();
  ASSERT_TRUE(execute()) << window.text();
  EXPECT_EQ(lines_with(window.text(), "BEGIN SENSITIVITY RUN"),
            (std::vector<std::string>{"     ..... BEGIN SENSITIVITY RUN  1 ON PARAMETER SET  2 AND COLUMN  1",
                                      "     ..... BEGIN SENSITIVITY RUN  2 ON PARAMETER SET  2 AND COLUMN  2"}))
      << "a set without runs is passed over";
  const std::string table = read_file(dir / "river.snt");
  const auto sediment = lines_with(table, "Sediment Oxygen Demand");
  ASSERT_EQ(sediment.size(), 1u);
  // An unperturbed run has to repeat the base result. The 18 characters are the perturbation "
  // 0." and a space, the five characters of the Base Model's own value, and the difference 0.0 in
  // the last seven.
  EXPECT_EQ(sediment[0].substr(31, 18), "   0. " + lines_with(table, "Base Model")[0].substr(24, 5) + "    0.0");
  EXPECT_EQ(lines_with(table, "Reaeration"), std::vector<std::string>{records::fixed("Reaeration", 31)});

  // Only rows of zeros: the base run alone, and the table all the same.
  write_file(dir / "river.sen", "REAER           0       0\n");
  // The earlier table is removed so that the one read below must come from this execution.
  fs::remove(dir / "river.snt");
  ASSERT_TRUE(execute()) << window.text();
  EXPECT_TRUE(lines_with(window.text(), "BEGIN SENSITIVITY RUN").empty());
  EXPECT_EQ(lines_with(read_file(dir / "river.snt"), "Reaeration").size(), 1u);
}

TEST_F(ExecuteTest, SensitivityWithoutUsableParametersRunsNothing) {
  // This text has to survive: the execution must stop before it opens the report for writing.
  write_file(dir / "river.out", "an earlier report\n");
  write_file(dir / "river.sen", "NOSUCH       10.0\ncoxy         10.0\n");
  app.preferences.sensflag = true;
  // With this preference set the report view is called even after a refused execution, while the
  // missing "base;" in `calls` shows that no run took place.
  app.preferences.voutflag = true;
  load();
  EXPECT_FALSE(execute());
  // The checker's warnings on the inputs come first, once.
  const std::string sen = (dir / "river.sen").string();
  EXPECT_EQ(window.text(),
            sen + ":1:1: warning: 'NOSUCH' is not a sensitivity code: the run skips this row\n" + sen +
                ":2:1: warning: 'coxy' is in lower case: codes are compared exactly, so the run skips this row; did "
                "you mean COXY?\n" +
                (dir / "river.dat").string() + ":28:1: warning: the measured-data file " +
                (dir / "small_river.ovl").string() +
                " does not exist: the graphs show no measured data (OVERLAY PLOTFILE 1 DOES NOT EXIST)\n"
                "    ..... SENSITIVITY IS ENABLED BUT THERE ARE NO SENSITIVITY PARAMETERS\n"
                "    ..... EXECUTION TERMINATED WITH ERRORS\n");
  EXPECT_EQ(read_file(dir / "river.out"), "an earlier report\n");
  EXPECT_EQ(views.calls, "report;") << "no plot window after errors; the report view still follows";

  fs::remove(dir / "river.sen");
  EXPECT_FALSE(execute());
  EXPECT_FALSE(fs::exists(dir / "river.sen")) << "a missing parameter file is not created";
}

TEST_F(ExecuteTest, PlotFilesAreDeletedOrKeptUnderTheDecksName) {
  load();
  ASSERT_TRUE(execute());
  EXPECT_EQ(listing(), (std::vector<std::string>{"river.dat", "river.out", "temp.txt"}));

  app.preferences.plotflag = true;
  ASSERT_TRUE(execute());
  EXPECT_EQ(listing(), (std::vector<std::string>{"river.dat", "river.out", "river.pb1", "temp.txt"}));
  // As little-endian numbers the eight bytes are 48 and 11. Their count is passed explicitly
  // because the string contains zero bytes.
  EXPECT_EQ(read_file(dir / "river.pb1").substr(0, 8), std::string("\x30\0\0\0\x0b\0\0\0", 8)) << "N = 11";

  // Kept files of an earlier execution go even when this one writes none.
  write_file(dir / "river.ps1", "stale");
  // `plotflag` is still set from the step before, so it is the missing graphs that leave no plot
  // file. Both the real `river.pb1` and the planted `river.ps1` have to go.
  app.preferences.grafflag = false;
  ASSERT_TRUE(execute());
  EXPECT_EQ(listing(), (std::vector<std::string>{"river.dat", "river.out", "temp.txt"}));
  EXPECT_EQ(app.graphics->overlay_file[1], std::string(30, ' ')) << "no overlay name without graphs";
}

TEST_F(ExecuteTest, SecondExecutionReplacesReportAndTable) {
  write_file(dir / "river.sen", "COXY         10.0   -10.0\n");
  app.preferences.sensflag = true;
  load();
  ASSERT_TRUE(execute());
  const auto report_size = fs::file_size(dir / "river.out");
  const std::string table = read_file(dir / "river.snt");
  const std::string first_window = window.text();
  ASSERT_TRUE(execute());
  // A report that was appended to would have grown. The count at the end says the same in another
  // way: three version lines, where two executions added together would leave six.
  EXPECT_EQ(fs::file_size(dir / "river.out"), report_size);
  EXPECT_EQ(read_file(dir / "river.snt"), table);
  EXPECT_EQ(window.text(), first_window) << "the window is cleared and the same lines follow";
  EXPECT_EQ(lines_with(read_file(dir / "river.out"), "HALVERON Version 1.15").size(), 3u) << "base and two runs";
}

TEST_F(ExecuteTest, RefusesADeckThatItsOwnOutputWouldOverwrite) {
  // Besides the report and the table, the list covers the working names of the plot files and the
  // name a plot file is kept under. "river.snt" is refused although sensitivity is off.
  for (const char* name : {"river.out", "river.snt", "temp.txt", "plotfile.pb1", "plotfile.ps1", "river.pb1"}) {
    SCOPED_TRACE(name);
    // `load()` writes a deck only where none exists, and the listing must show a single file, so
    // each name starts in an empty directory.
    fs::remove_all(dir);
    fs::create_directories(dir);
    load(name);
    window.clear();
    app.preferences.sensflag = false;
    EXPECT_FALSE(execute());
    EXPECT_EQ(window.text(), " ***** INPUT FILE WOULD BE OVERWRITTEN: " + (dir / name).string() +
                                 "\n    ..... EXECUTION TERMINATED WITH ERRORS\n");
    EXPECT_EQ(read_file(dir / name), deck_text);
    EXPECT_EQ(listing(), std::vector<std::string>{name}) << "no file is touched";
  }
}

TEST_F(ExecuteTest, FilesThatCannotBeWrittenEndWithErrors) {
  // A directory in the place of the file makes opening it for writing fail whatever the user's
  // rights are.
  fs::create_directory(dir / "river.out");  // no report can be created there
  load();
  EXPECT_FALSE(execute());
  EXPECT_EQ(window.text(), " ***** CANNOT WRITE FILE " + (dir / "river.out").string() +
                               "\n    ..... EXECUTION TERMINATED WITH ERRORS\n");
  // With the obstacle to the report gone, the second execution gets as far as the table, which is
  // blocked in the same way.
  fs::remove(dir / "river.out");

  fs::create_directory(dir / "river.snt");
  write_file(dir / "river.sen", "COXY         10.0\n");
  app.preferences.sensflag = true;
  EXPECT_FALSE(execute());
  EXPECT_NE(window.text().find(" ***** CANNOT WRITE FILE " + (dir / "river.snt").string() + "\n"), std::string::npos);
  EXPECT_EQ(window.text().find("NORMALLY"), std::string::npos);
  EXPECT_EQ(window.text().find("TABLE CREATED"), std::string::npos);
}

TEST_F(ExecuteTest, NoDeckMissingDeckAndARunWithErrors) {
  EXPECT_FALSE(execute());
  EXPECT_EQ(window.text(), "NO FILE HAS BEEN LOADED\n");

  // The name is set by hand because `load()` would create the missing deck.
  app.files.datafile = (dir / "nowhere.dat").string();
  derive_file_names(app.files, "");
  window.clear();
  EXPECT_FALSE(execute());
  EXPECT_EQ(window.text(), (dir / "nowhere.dat").string() + " DOES NOT EXIST\n");
  EXPECT_EQ(listing(), std::vector<std::string>{});

  std::string bad = deck_text;
  // The replacement is as long as the original, so the rest of the deck stays in place. If the
  // fixture had no such card, `find` would give `npos` and `replace` would throw, so the test
  // cannot go on with an unbroken deck.
  bad.replace(bad.find("\nDO\n"), 4, "\nDQ\n");
  write_file(dir / "river.dat", bad);
  write_file(dir / "river.sen", "COXY         10.0\n");
  // A plain run: the model reports its own error, in its report.
  load();
  EXPECT_FALSE(execute());
  EXPECT_NE(window.text().find(" ***** PARAMETER DQ   AT LINE NO."), std::string::npos);
  EXPECT_NE(window.text().find("    ..... EXECUTION TERMINATED WITH ERRORS\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "river.out"));
  EXPECT_EQ(views.calls, "") << "no plot window after a run with errors";
  // With sensitivity runs the checker stops it before any run: its finding, and no file.
  fs::remove(dir / "river.out");
  app.preferences.sensflag = true;
  load();
  EXPECT_FALSE(execute());
  EXPECT_NE(window.text().find((dir / "river.dat").string() + ":"), std::string::npos) << window.text();
  EXPECT_NE(window.text().find(": error: "), std::string::npos) << window.text();
  EXPECT_NE(window.text().find("    ..... the check of the inputs found 1 error: nothing was run\n"
                               "    ..... EXECUTION TERMINATED WITH ERRORS\n"),
            std::string::npos)
      << window.text();
  EXPECT_EQ(window.text().find(" ***** PARAMETER DQ"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "river.out"));
  EXPECT_FALSE(fs::exists(dir / "river.snt"));
  EXPECT_EQ(views.calls, "");
}

}  // namespace
}  // namespace halveron::shell
