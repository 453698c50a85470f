// Every analysis command checks its inputs first: the checker's errors stop it before any run
// with every finding at its file, line and column and no file written; its warnings are
// printed once at the top. A plain run is the model's own and is not checked.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "support/file_text.h"

namespace {

namespace fs = std::filesystem;
using halveron::test_support::read_file;
using halveron::test_support::write_file;

class AnalysisGate : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::path(testing::TempDir()) / "gate_XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    top = fs::weakly_canonical(name);
    for (const char* file : {"cobb_river.dat", "cobb_river.ovl", "cobb_river.sen", "cobb_river.unc"}) {
      fs::copy_file(fs::path(HALVERON_SOURCE_DIR) / "examples" / file, top / file);
    }
    original = read_file(top / "cobb_river.ovl");
  }
  void TearDown() override { fs::remove_all(top); }

  int run(const std::string& args) {
    const std::string command = "cd '" + top.string() + "' && HALVERON_FIXED_CLOCK=2026-12-22T09:30 '" HALVERON_BINARY
                                "' " + args + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    out = read_file(top / "out.txt");
    err = read_file(top / "err.txt");
    fs::remove(top / "out.txt");
    fs::remove(top / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path top;
  std::string original, out, err;
};

const char* const kAnalyses[] = {
    "calibrate cobb_river.dat --fit COXY --csv result.csv",
    "allocate cobb_river.dat --load LOAD@21 --csv result.csv",
    "uncertainty cobb_river.dat --spec cobb_river.unc --runs 10 --csv result.csv",
    "run cobb_river.dat --set sensflag=T --profiles result.csv",
};

// The issue of a survey whose numbers sit one column to the right: the deck runs, the data is misread.
TEST_F(AnalysisGate, CheckerErrorsStopEveryAnalysisBeforeAnyRun) {
  write_file(top / "cobb_river.ovl", std::regex_replace(original, std::regex("\n05 "), "\n05  "));
  const std::string first = (top / "cobb_river.ovl").string() + ":2:13: error: the number '7.30' straddles columns 6-15";
  for (const char* args : kAnalyses) {
    SCOPED_TRACE(args);
    EXPECT_EQ(run(args), 1);
    const std::string shown = std::string(args).starts_with("run") ? out : err;
    EXPECT_EQ(shown.rfind(first, 0), 0u) << shown;
    EXPECT_NE(shown.find("the check of the inputs found 16 errors: nothing was run\n"), std::string::npos) << shown;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 24 + 1 + (std::string(args).starts_with("run") ? 1 : 0));
    EXPECT_FALSE(fs::exists(top / "result.csv"));
    EXPECT_FALSE(fs::exists(top / "cobb_river.out"));
    EXPECT_FALSE(fs::exists(top / "cobb_river.snt"));
  }
  // The deck's own run does not read the measured data: the model runs it as ever.
  EXPECT_EQ(run("run cobb_river.dat"), 0) << out;
  EXPECT_TRUE(fs::exists(top / "cobb_river.out"));
}

TEST_F(AnalysisGate, WarningsArePrintedOnceBeforeTheAnalysis) {
  write_file(top / "cobb_river.ovl",
             original.substr(0, original.rfind("END\n")) + "STA     C99                40.00\nEND\n");
  const std::string warning = (top / "cobb_river.ovl").string() +
                              ":32:23: warning: the station at river mile 40 lies outside the reach (0 to 30)";
  for (const char* args : kAnalyses) {
    SCOPED_TRACE(args);
    EXPECT_EQ(run(args), 0) << err;
    EXPECT_EQ(out.rfind(warning, 0), 0u) << out;
    EXPECT_EQ(out.find(warning, 1), std::string::npos) << "once";
    EXPECT_TRUE(fs::exists(top / "result.csv"));
    fs::remove(top / "result.csv");
  }
}

}  // namespace
