// `halveron uncertainty` as an engineer calls it: the built program on a copy of the example.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/file_text.h"

namespace {

namespace fs = std::filesystem;

using halveron::test_support::read_file;
using halveron::test_support::write_file;

class UncertaintyCommand : public testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own: other builds on the machine may run this test at the same time.
    std::string name = (fs::path(testing::TempDir()) / "unc_XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    top = fs::weakly_canonical(name);
    for (const char* ext : {".dat", ".ovl"}) {
      fs::copy_file(fs::path(HALVERON_SOURCE_DIR) / "examples" / (std::string("cobb_river") + ext),
                    top / (std::string("cobb_river") + ext));
    }
    write_file(top / "rates.unc", "COXY normal 0 30 [-90 200]\nSEDI lognormal 0 1.3\ncorrelation COXY SEDI 0.4\n");
  }
  void TearDown() override { fs::remove_all(top); }

  // `leak_check` false: the sanitizer build's leak checker is switched off for that process only.
  int run(const std::string& args, bool leak_check = true) { return halveron("uncertainty " + args, leak_check); }
  // Any command of the program, started in `top`.
  int halveron(const std::string& args, bool leak_check = true) {
    const std::string env = leak_check ? "" : "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" ";
    const std::string command =
        "cd '" + top.string() + "' && " + env + "'" HALVERON_BINARY "' " + args + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    out = read_file(top / "out.txt");
    err = read_file(top / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path top;
  std::string out, err;
};

TEST_F(UncertaintyCommand, SameSeedSameFilesByteForByteForOneAndEightJobs) {
  ASSERT_EQ(run("cobb_river.dat --spec rates.unc --runs 300 --seed 5 --jobs 1 --csv one.csv --samples one_s.csv"), 0) << err;
  // Copied because the next run overwrites out.
  const std::string summary = out;
  ASSERT_EQ(run("cobb_river.dat --spec rates.unc --runs 300 --seed 5 --jobs 8 --csv eight.csv --samples eight_s.csv"), 0) << err;
  // The two calls differ in the number of jobs and the output names, so the summary may depend on
  // neither.
  EXPECT_EQ(out, summary);
  const std::string csv = read_file(top / "one.csv");
  EXPECT_EQ(csv, read_file(top / "eight.csv"));
  EXPECT_EQ(read_file(top / "one_s.csv"), read_file(top / "eight_s.csv"));
  // The header is compared up to the line feed, so a carriage return before it would fail here.
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "junction,river_mile,river_km,quantity,unit,base,mean,sd,p05,p25,p50,p75,p95,p_below_standard");
  // The summary: runs, DO minimum, both standards of the measured-data file the deck names, ranking.
  EXPECT_NE(summary.find("Runs: 300 of 300, failed 0"), std::string::npos) << summary;
  EXPECT_NE(summary.find("seed 5"), std::string::npos);
  EXPECT_NE(summary.find("5.00 mg/L from mile 30.00 to 12.00: "), std::string::npos);
  EXPECT_NE(summary.find("4.00 mg/L from mile 12.00 to 0.00: "), std::string::npos);
  // Compares where each code first appears in the text: the smaller position belongs to the
  // parameter ranked first.
  EXPECT_LT(summary.find("  SEDI"), summary.find("  COXY")) << "the sediment demand matters most here";

  ASSERT_EQ(run("cobb_river.dat --spec rates.unc --runs 300 --seed 6 --csv other.csv"), 0);
  // Guards against a seed that is accepted but has no effect, which the comparisons above would
  // not notice.
  EXPECT_NE(read_file(top / "other.csv"), csv);
}

TEST_F(UncertaintyCommand, PlotAndFirstOrderAnalysis) {
  // The leak checker's tracer itself crashes now and then at the exit of a process that drew
  // through the Qt plugin while the worker threads live ("Tracer caught signal 11"), so this
  // one process runs without it; every other run of the command is leak-checked.
  ASSERT_EQ(run("cobb_river.dat --spec rates.unc --runs 100 --plot do.png --size 800x500", false), 0) << err;
  // Only the size is checked, not the picture, so the test does not depend on fonts or drawing
  // details.
  EXPECT_GT(fs::file_size(top / "do.png"), 5000u);
  write_file(top / "normal.unc", "COXY normal 0 10\nTEMP uniform -1 1\n");
  ASSERT_EQ(run("cobb_river.dat --spec normal.unc --method foea --csv fo.csv"), 0) << err;
  EXPECT_NE(out.find("first-order error analysis"), std::string::npos);
  // No --runs is given here, yet the summary has to report exactly five runs for the two
  // parameters.
  EXPECT_NE(out.find("Runs: 5 of 5, failed 0"), std::string::npos) << out;
  EXPECT_NE(out.find(" %   "), std::string::npos) << "variance shares";
}

TEST_F(UncertaintyCommand, MisuseAndBadSpecFilesRunNothing) {
  write_file(top / "bad.unc", "COXY normal 0 -1\nWIDE uniform 0 1\nSEDI normal 0 40\n");
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"cobb_river.dat --spec bad.unc --csv t.csv", 1,
       "/bad.unc:1:1: error: SD must not be negative\n" + top.string() +
           "/bad.unc:2:1: error: unknown parameter code 'WIDE'\n" + top.string() +
           "/bad.unc:3:1: error: normal 0 40 can draw SEDI -281.379 %: a change of SEDI must be above -100 % (sediment oxygen "
           "demand (SEDI cards) must stay positive); truncate it with [LO HI] after its values\n"
           "halveron uncertainty: the check of the inputs found 3 errors: nothing was run\n"},
      {"cobb_river.dat", 2, "halveron uncertainty: --spec FILE is required\n"},
      {"--spec rates.unc", 2, "halveron uncertainty: no deck given\n"},
      {"cobb_river.dat --spec rates.unc --runs 1", 2, "halveron uncertainty: invalid value '1' of --runs (a whole number from 2 to 1000000)\n"},
      {"cobb_river.dat --spec rates.unc --runs 1000001", 2, "halveron uncertainty: invalid value '1000001' of --runs (a whole number from 2 to 1000000)\n"},
      {"cobb_river.dat --spec rates.unc --method mc", 2, "halveron uncertainty: invalid value 'mc' of --method (use lhs, random or foea)\n"},
      {"cobb_river.dat --spec rates.unc --record 6", 2, "halveron uncertainty: --record and --size need --plot FILE\n"},
      {"cobb_river.dat --spec rates.unc --plot do.gif", 2,
       "halveron uncertainty: unknown image format of '" + top.string() + "/do.gif' (use .png, .bmp, .pdf or .svg)\n"},
      {"cobb_river.dat --spec rates.unc --csv cobb_river.dat", 2,
       "halveron uncertainty: will not write over the input file " + top.string() + "/cobb_river.dat\n"},
      {"cobb_river.dat --spec rates.unc --csv a.csv --samples a.csv", 2,
       "halveron uncertainty: two outputs name the same file " + top.string() + "/a.csv\n"},
      {"cobb_river.dat --spec rates.unc --obs missing.ovl", 1,
       "halveron uncertainty: cannot read the measured-data file " + top.string() + "/missing.ovl\n"},
      {"cobb_river.dat --spec missing.unc", 1,
       "halveron uncertainty: cannot read the parameter distributions file " + top.string() + "/missing.unc\n"},
      {"missing.dat --spec rates.unc", 1, "halveron uncertainty: " + top.string() + "/missing.dat DOES NOT EXIST\n"},
      {"cobb_river.dat --spec rates.unc --csv t.csv --plot none/do.png", 2,
       "halveron uncertainty: the folder " + top.string() + "/none of " + top.string() + "/none/do.png does not exist\n"},
      {"cobb_river.dat --spec rates.unc --csv " + top.string(), 2,
       "halveron uncertainty: " + top.string() + " is a directory: give the name of a file\n"},
      {"cobb_river.dat --spec rates.unc --frobnicate 1", 2, "halveron uncertainty: unknown option '--frobnicate'\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), c.status) << c.args;
    if (c.message[0] == '/') {
      EXPECT_EQ(err, top.string() + c.message) << c.args;
    } else {
      EXPECT_EQ(err, c.message) << c.args;
    }
    EXPECT_FALSE(fs::exists(top / "t.csv")) << c.args;
    EXPECT_FALSE(fs::exists(top / "a.csv")) << c.args;
  }
  EXPECT_EQ(read_file(top / "cobb_river.dat"), read_file(fs::path(HALVERON_SOURCE_DIR) / "examples" / "cobb_river.dat"));
}

// An existing file is replaced only with --force, whoever wrote it; the deck never, even so.
TEST_F(UncertaintyCommand, ExistingOutputsAreReplacedOnlyWithForce) {
  const std::string unc = "uncertainty cobb_river.dat --spec rates.unc --runs 20 ";
  const struct {
    std::string command, option, file;
  } cases[] = {
      {unc, "--csv", "keep.csv"},
      {unc, "--samples", "keep.csv"},
      {unc, "--plot", "keep.svg"},
      {"run cobb_river.dat ", "--profiles", "keep.csv"},
  };
  for (const auto& c : cases) {
    const std::string command = c.command + c.option + " " + c.file;
    write_file(top / c.file, "mine\n");
    EXPECT_EQ(halveron(command), 2) << command;
    const std::string command_name = c.command.substr(0, c.command.find(' '));
    EXPECT_EQ(err, "halveron " + command_name + ": " + c.option + " " + (top / c.file).string() +
                       " exists (give --force to replace it)\n")
        << command;
    EXPECT_EQ(read_file(top / c.file), "mine\n") << command;
    // A file the program wrote itself is no different.
    ASSERT_EQ(halveron(command + " --force"), 0) << command << err;
    const std::string written = read_file(top / c.file);
    EXPECT_NE(written, "mine\n") << command;
    EXPECT_EQ(halveron(command), 2) << command;
    EXPECT_EQ(read_file(top / c.file), written) << command;
    EXPECT_EQ(halveron(c.command + c.option + " cobb_river.dat --force"), 2) << command;
    EXPECT_NE(err.find("cobb_river.dat"), std::string::npos) << err;
    fs::remove(top / c.file);
  }
  EXPECT_EQ(read_file(top / "cobb_river.dat"), read_file(fs::path(HALVERON_SOURCE_DIR) / "examples" / "cobb_river.dat"));
}

// The measured-data file is the one the model reads after HALT, whatever the title says.
TEST_F(UncertaintyCommand, ADeckTitledHaltonReadsItsMeasuredData) {
  std::string deck = read_file(top / "cobb_river.dat");
  deck.replace(0, deck.find('\n'), "HALTON CREEK, THE EXAMPLE UNDER ANOTHER NAME");
  write_file(top / "halton.dat", deck);
  ASSERT_EQ(run("halton.dat --spec rates.unc --runs 20"), 0) << err;
  EXPECT_NE(out.find("5.00 mg/L from mile 30.00 to 12.00: "), std::string::npos) << out;
}

// Results that do not stand are printed with the reason and written nowhere. Temperatures
// lowered by more than 151.24 degrees stop the run (zero DO saturation): 6 of the 10 strata
// lie below that.
TEST_F(UncertaintyCommand, MostRunsFailingEndsWithErrorsAndWritesNothing) {
  write_file(top / "wild.unc", "TEMP uniform -391.24 8.76\n");
  EXPECT_EQ(run("cobb_river.dat --spec wild.unc --runs 10 --samples s.csv --csv t.csv"), 1);
  EXPECT_NE(out.find(" ***** UNCERTAINTY ANALYSIS ENDED WITH ERRORS: "), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(top / "s.csv"));
  EXPECT_FALSE(fs::exists(top / "t.csv"));
}

}  // namespace
