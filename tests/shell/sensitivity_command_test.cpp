// `halveron sensitivity` as an engineer calls it: the built program on a copy of the example.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "support/file_text.h"

namespace {

namespace fs = std::filesystem;

using halveron::test_support::read_file;
using halveron::test_support::write_file;

// Calls the built program's sensitivity command through the shell and checks its table, its CSV
// files and its refusals. SetUp makes a private folder with the example deck, its overlay file and
// a spec of three uncertain parameters; run() works inside that folder and leaves the texts in out
// and err until the next call. The tests compare runs that differ only in their number of jobs,
// look at results along the river, and count the folder's entries to show that a refused call adds
// none.
class SensitivityCommand : public testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own: other builds on the machine may run this test at the same time.
    std::string name = (fs::path(testing::TempDir()) / "gsa_XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so the string must be modifiable. A
    // failure here is fatal and the test body is not run.
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    top = fs::weakly_canonical(name);
    for (const char* ext : {".dat", ".ovl"}) {
      fs::copy_file(fs::path(HALVERON_SOURCE_DIR) / "examples" / (std::string("cobb_river") + ext),
                    top / (std::string("cobb_river") + ext));
    }
    // The number of parameters matters: the run count expected of the Morris method depends on
    // these three lines.
    write_file(top / "rates.unc", "COXY lognormal 0 1.25\nSEDI lognormal 0 1.4\nREAER triangular -30 0 20\n");
  }
  void TearDown() override { fs::remove_all(top); }

  // `leak_check` false: the sanitizer build's leak checker is switched off for that process
  // only (its tracer crashes now and then at the exit of a process that drew through Qt).
  int run(const std::string& args, bool leak_check = true) {
    // The new option is appended to ASAN_OPTIONS, so settings already in the environment stay in
    // force.
    const std::string env = leak_check ? "" : "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" ";
    const std::string command =
        "cd '" + top.string() + "' && " + env + "'" HALVERON_BINARY "' sensitivity " + args + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    out = read_file(top / "out.txt");
    err = read_file(top / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path top;
  std::string out, err;
};

TEST_F(SensitivityCommand, SameSeedSameTableAndCsvForOneAndSixJobs) {
  struct Case {
    const char* method;
    const char* header;
  };
  for (const Case c : {Case{"sobol --runs 128", "parameter,s1,s1_low,s1_high,st,st_low,st_high"},
                       Case{"morris --runs 8 --spread", "parameter,mu_star,mu,sigma"}}) {
    // --force is needed because the second method writes one.csv and six.csv again, over those of
    // the first.
    const std::string common = std::string("cobb_river.dat --spec rates.unc --seed 9 --force --method ") + c.method;
    ASSERT_EQ(run(common + " --jobs 1 --csv one.csv"), 0) << err;
    // A copy, because the next run() replaces out.
    const std::string table = out;
    ASSERT_EQ(run(common + " --jobs 6 --csv six.csv"), 0) << err;
    // Equal output means that the table may mention neither the number of jobs nor the CSV's name.
    EXPECT_EQ(out, table);
    const std::string csv = read_file(top / "one.csv");
    EXPECT_EQ(csv, read_file(top / "six.csv"));
    EXPECT_EQ(csv.substr(0, csv.find('\n')), c.header);
    EXPECT_LT(table.find("  SEDI"), table.find("  COXY")) << "the sediment demand matters most here:\n" << table;
  }
  EXPECT_NE(out.find("8 of 8 trajectories, seed 9"), std::string::npos) << out;
  // out still holds the last Morris run. A trajectory over 3 parameters takes 4 runs, so 8
  // trajectories take 32, and one more run makes 33.
  EXPECT_NE(out.find("33 runs, 0 ended with errors"), std::string::npos) << out;
}

TEST_F(SensitivityCommand, IndicesAlongTheRiverGoToTheCsvAndTheChart) {
  ASSERT_EQ(run("cobb_river.dat --spec rates.unc --method sobol --runs 64 --quantity 5 --csv river.csv --plot river.png "
                "--size 800x500",
                false),
            0)
      << err;
  const std::string csv = read_file(top / "river.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "junction,river_mile,parameter,s1,s1_low,s1_high,st,st_low,st_high");
  // The leading line end ties the match to the start of a row.
  EXPECT_NE(csv.find("\n61,30,REAER,"), std::string::npos) << "the last junction, at mile 30";
  EXPECT_NE(out.find("where it varies most"), std::string::npos) << out;
  EXPECT_GT(fs::file_size(top / "river.png"), 5000u);
}

// Every refusal comes before the first run and leaves no file behind.
TEST_F(SensitivityCommand, RefusalsWriteNothing) {
  write_file(top / "correlated.unc", "COXY normal 0 10\nTEMP normal 0 1\ncorrelation COXY TEMP 0.4\n");
  std::string deck = read_file(top / "cobb_river.dat");
  // Both texts are 20 characters long, so the columns after them do not shift and the bad number
  // stays in the field of columns 11-20 that the message names.
  deck.replace(deck.find("DEPTH D          4.0"), 20, "DEPTH D          4.x");
  write_file(top / "broken.dat", deck);
  write_file(top / "kept.csv", "not the program's\n");
  // run() creates these two files itself. Making them beforehand puts them into the count below,
  // so that any increase comes from the command.
  for (const char* name : {"out.txt", "err.txt"}) write_file(top / name, "");
  struct Case {
    std::string args;
    std::string message;
    // Status 2 is the usual refusal here; only the deck with the unreadable number ends with 1.
    int status = 2;
  };
  const Case cases[] = {
      {"cobb_river.dat --spec correlated.unc --method sobol", "the indices assume independent parameters"},
      {"cobb_river.dat --spec rates.unc", "--method morris|sobol is required"},
      {"cobb_river.dat --spec rates.unc --method morris --levels 5", "an even number from 2 to 100"},
      {"cobb_river.dat --spec rates.unc --method sobol --levels 4", "--levels and --spread are Morris options"},
      {"cobb_river.dat --spec rates.unc --method sobol --quantity 41", "do_minimum or a plot record from 1 to 40"},
      {"cobb_river.dat --spec rates.unc --method sobol --csv kept.csv", "exists (give --force to replace it)"},
      {"cobb_river.dat --spec rates.unc --method sobol --csv cobb_river.dat --force", "is an input of the analysis"},
      {"cobb_river.dat --spec rates.unc --method sobol --csv new.csv --plot chart.gif", "unknown image format"},
      {"cobb_river.dat --spec rates.unc --method sobol --csv no/such/folder/x.csv", "/no/such/folder/x.csv does not exist"},
      {"broken.dat --spec rates.unc --method sobol --csv new.csv", "broken.dat:8:11: error: '4.x' in columns 11-20", 1},
  };
  const auto files_before = std::distance(fs::directory_iterator(top), fs::directory_iterator());
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), c.status) << c.args;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.args << "\n" << err;
    EXPECT_EQ(out, "") << c.args;
    EXPECT_EQ(std::distance(fs::directory_iterator(top), fs::directory_iterator()), files_before) << c.args;
  }
  // The count of entries would not show a file overwritten in place, so the contents are checked
  // too.
  EXPECT_EQ(read_file(top / "kept.csv"), "not the program's\n");
  // The file refused above is replaced once --force is given, so the refusal came from the missing
  // option.
  ASSERT_EQ(run("cobb_river.dat --spec rates.unc --method morris --csv kept.csv --force"), 0) << err;
  EXPECT_EQ(read_file(top / "kept.csv").substr(0, 10), "parameter,");
}

}  // namespace
