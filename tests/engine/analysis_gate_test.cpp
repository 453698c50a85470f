// The gate every analysis passes: which files it checks, how the distributions file's problems
// become findings at their lines, and what it says when an input cannot be read.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/check/analysis_gate.h"
#include "support/file_text.h"

namespace halveron::engine {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// Gives a test its own folder, named by process and test so that tests running side by side do not
// share files, with copies of an example deck and its measured data. The set-up fills in the deck
// path; the tests choose the other inputs.
struct AnalysisGateTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("analysis_gate_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  AnalysisInputs inputs;
  void SetUp() override {
    fs::create_directories(dir);
    for (const char* name : {"cobb_river.dat", "cobb_river.ovl"}) {
      fs::copy_file(fs::path(HALVERON_SOURCE_DIR) / "examples" / name, dir / name);
    }
    inputs.deck_path = (dir / "cobb_river.dat").string();
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(AnalysisGateTest, EachAnalysisChecksTheFilesItReads) {
  // All three files are faulty on purpose, so a case that reports nothing about one shows that it
  // was left out of the check. The .ovl and .sen files are not passed by path: they are found
  // beside the deck, by its name.
  write_file(dir / "cobb_river.ovl", "STA     C01                28.00\n05         7.90      7.60      8.00\n");  // no END
  write_file(dir / "cobb_river.sen", "COXX         10.0\n");
  write_file(dir / "rates.unc", "COXY normal 0 10\n\nWIDE uniform 0 1\n");
  struct Case {
    const char* what;
    bool with_measured, parameter_sets, distributions;
    std::string lines;
  };
  const std::string ovl = (dir / "cobb_river.ovl").string(), sen = (dir / "cobb_river.sen").string(),
                    unc = (dir / "rates.unc").string();
  const std::string measured =
      ovl + ":2:1: error: the file has no END card: the graph reader reports PREMATURE END OF FILE after card 2; add a line END\n" +
      ovl + ":2:6: warning: the minimum 7.9 is above the mean 7.6: minimum, mean and maximum stand in columns 6-15, "
            "16-25 and 26-35 in that order; the graph draws them as given\n";
  const Case cases[] = {
      {"the deck alone", false, false, false, ""},
      {"with its measured data", true, false, false, measured},
      {"with its parameter file", false, true, false,
       sen + ":1:1: warning: 'COXX' is not a sensitivity code: the run skips this row; did you mean COXY?\n"},
      {"with a distributions file", false, false, true, unc + ":3:1: error: unknown parameter code 'WIDE'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    inputs.with_measured = c.with_measured;
    inputs.parameter_sets = c.parameter_sets;
    // Set afresh in every pass, because inputs is shared between them and would keep the previous
    // case's file.
    inputs.distributions = c.distributions ? unc : "";
    const InputCheck check = check_analysis_inputs(inputs);
    // error is for an input that cannot be read; problems inside a readable file are findings.
    EXPECT_EQ(check.error, "");
    EXPECT_EQ(finding_lines(check.findings), c.lines);
    // Warnings do not block: the parameter-file case has a finding and still passes.
    EXPECT_EQ(check.passed(), c.lines.find(": error: ") == std::string::npos);
  }
  inputs.distributions = unc;
  const InputCheck check = check_analysis_inputs(inputs);
  ASSERT_EQ(check.errors().size(), 1u);
  EXPECT_EQ(check.errors()[0].card, "WIDE uniform 0 1") << "the line as the file holds it, under the caret";
  EXPECT_EQ(refusal_line(check), "the check of the inputs found 1 error: nothing was run");
}

TEST_F(AnalysisGateTest, AnInputThatCannotBeReadIsNamed) {
  inputs.distributions = (dir / "none.unc").string();
  InputCheck check = check_analysis_inputs(inputs);
  EXPECT_FALSE(check.passed());
  EXPECT_EQ(check.error, "cannot read the parameter distributions file " + (dir / "none.unc").string());
  // With no findings to count, the refusal quotes the error itself.
  EXPECT_EQ(refusal_line(check), check.error + ": nothing was run");

  // Cleared first, or the missing distributions file would still be among the inputs and could be
  // the one named.
  inputs.distributions.clear();
  inputs.measured = (dir / "none.ovl").string();
  check = check_analysis_inputs(inputs);
  EXPECT_EQ(check.error, "cannot read the measured-data file " + (dir / "none.ovl").string());

  // The deck as held in memory is what is checked, not the file.
  inputs.measured.clear();
  // Read before the file is removed; once it is gone, a pass can come only from the text in
  // memory.
  inputs.deck_text = read_file(dir / "cobb_river.dat");
  fs::remove(dir / "cobb_river.dat");
  check = check_analysis_inputs(inputs);
  EXPECT_TRUE(check.passed()) << finding_lines(check.findings) << check.error;
}

}  // namespace
}  // namespace halveron::engine
