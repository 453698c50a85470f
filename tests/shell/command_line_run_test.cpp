// `halveron run` as an engineer calls it: the built program in a directory of its own.

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/file_text.h"

namespace {

namespace fs = std::filesystem;

using halveron::test_support::read_file;

// Splits at '\n' alone: a '\r' before it stays at the end of the line, and a final newline adds no
// empty last element, so "a\r\nb\r\n" gives two lines. The CSV checks below rely on both for their
// line count and their line ends.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The search goes on one character after the last match, not after its end, so overlapping matches
// count: "aa" is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class RunCommand : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time apart. Links in the
    // temporary path are resolved here because a later test compares the absolute path printed by
    // the program with one built from `top`.
    top = fs::weakly_canonical(fs::path(testing::TempDir()) /
                               (std::string("run_") + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(top);
    fs::create_directories(top / "work");
    // The program writes its output beside the deck, so it works on copies and the source tree
    // stays unchanged.
    for (const char* ext : {".dat", ".sen", ".ovl"}) {
      fs::copy_file(fs::path(HALVERON_SOURCE_DIR) / "examples" / (std::string("cobb_river") + ext),
                    top / "work" / (std::string("cobb_river") + ext));
    }
  }
  void TearDown() override { fs::remove_all(top); }

  // Runs `halveron run ARGS` started in `top`; returns the exit status.
  int run(const std::string& args) {
    // The paths are quoted for the shell, but `args` is not, so the shell splits it into words as
    // it would for a typed command. The redirections use absolute paths and do not depend on the
    // `cd`.
    const std::string command = "cd '" + top.string() + "' && '" HALVERON_BINARY "' run " + args + " >'" +
                                (top / "stdout.txt").string() + "' 2>'" + (top / "stderr.txt").string() + "'";
    const int status = std::system(command.c_str());
    // The captured output is read and deleted at once, which leaves in `top` only the test's own
    // files and those of the program.
    out = read_file(top / "stdout.txt");
    err = read_file(top / "stderr.txt");
    fs::remove(top / "stdout.txt");
    fs::remove(top / "stderr.txt");
    // A shell that did not exit normally gives -1, a value no test expects, so it cannot be
    // mistaken for one of the statuses 0, 1 and 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path top;
  std::string out, err;
};

TEST_F(RunCommand, ExampleWithSensitivityTableAndProfiles) {
  // The folder for the profiles has to exist beforehand: the table of bad arguments below expects
  // a refusal for a path in a folder that is not there.
  fs::create_directories(top / "results");
  ASSERT_EQ(run("work/cobb_river.dat --set sensflag=T --profiles results/profiles.csv"), 0) << out << err;
  const auto lines = lines_of(out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "     ..... BASIC NETWORK DATA READ COMPLETE");
  EXPECT_EQ(lines.back(), "    ..... EXECUTION TERMINATED NORMALLY");
  EXPECT_EQ(count(out, "..... BEGIN SENSITIVITY RUN"), 6u);
  EXPECT_EQ(count(out, "..... SENSITIVITY TABLE CREATED"), 1u);
  EXPECT_EQ(err, "");

  const std::string report = read_file(top / "work" / "cobb_river.out");
  // Seven summaries are the base run and the six sensitivity runs counted above.
  EXPECT_EQ(count(report, "SUMMARY OF PREDICTED CONCENTRATIONS"), 7u);
  EXPECT_EQ(count(report, " ***** "), 0u) << "the example runs without errors";
  const std::string table = read_file(top / "work" / "cobb_river.snt");
  EXPECT_EQ(count(table, "CBOD Deoxy Rate"), 1u);
  EXPECT_EQ(count(table, "Temperature"), 1u);
  EXPECT_EQ(count(table, "Sediment Oxygen Demand"), 1u);

  const auto csv = lines_of(read_file(top / "results" / "profiles.csv"));
  ASSERT_EQ(csv.size(), 62u) << "a header and 61 junctions";
  // Searching backwards from position 0 can only match at the start, so `rfind(text, 0) == 0`
  // tests for a prefix.
  EXPECT_EQ(csv[0].rfind("junction,river mile,river kilometre,Temperature (deg C),Salinity (ppt),", 0), 0u);
  EXPECT_NE(csv[0].find(",Dissolved Oxygen (mg/L),"), std::string::npos);
  EXPECT_NE(csv[0].find(",Flow (cfs),"), std::string::npos);
  EXPECT_EQ(csv[1].rfind("1,0,0,27.5,12,", 0), 0u) << csv[1];
  // The distance agrees with 30 miles times 1.609, which is 48.27; a factor of 1.609344 would give
  // 48.28.
  EXPECT_EQ(csv[61].rfind("61,30,48.27,", 0), 0u) << csv[61];
  EXPECT_EQ(csv[1].back(), '\r') << "RFC 4180 line ends";

  EXPECT_FALSE(fs::exists(top / "halveron.ini")) << "the command line never writes preferences";
  EXPECT_FALSE(fs::exists(top / "work" / "plotfile.pb1"));
}

TEST_F(RunCommand, PreferencesFromTheStartDirectoryOrIniAndOverrides) {
  // The unnamed stream is destroyed at the end of the statement, so the file is flushed and closed
  // before the program starts.
  std::ofstream(top / "halveron.ini") << "rptcflag=F\nplotflag=T\n";
  ASSERT_EQ(run("work/cobb_river.dat"), 0) << out;
  EXPECT_EQ(count(read_file(top / "work" / "cobb_river.out"), "SUMMARY OF PREDICTED"), 0u);
  EXPECT_TRUE(fs::exists(top / "work" / "cobb_river.pb1"));

  // The same INI file still says the opposite of both options, so the results show that `--set`
  // wins, and the check of its text shows that the overrides are not saved.
  ASSERT_EQ(run("work/cobb_river.dat --set rptcflag=T --set plotflag=F"), 0) << out;
  EXPECT_EQ(count(read_file(top / "work" / "cobb_river.out"), "SUMMARY OF PREDICTED"), 1u);
  EXPECT_FALSE(fs::exists(top / "work" / "plotfile.pb1")) << "deleted, not kept";
  EXPECT_EQ(read_file(top / "halveron.ini"), "rptcflag=F\nplotflag=T\n");

  std::ofstream(top / "other.ini") << "sensflag=T\n";
  fs::remove(top / "work" / "cobb_river.sen");
  EXPECT_EQ(run("work/cobb_river.dat --ini other.ini"), 1);
  EXPECT_EQ(out,
            "    ..... SENSITIVITY IS ENABLED BUT THERE ARE NO SENSITIVITY PARAMETERS\n"
            "    ..... EXECUTION TERMINATED WITH ERRORS\n");
}

TEST_F(RunCommand, BadArgumentsRunNothing) {
  struct Case {
    const char* args;
    int status;
    const char* message;
  };
  // The rows share one directory, so a report written by an earlier row would make the later ones
  // fail too. The unreadable INI file is the one row with status 1; the others are faults of the
  // arguments themselves.
  const Case cases[] = {
      {"work/cobb_river.dat --set nosuchkey=T", 2, "unknown preference 'nosuchkey'"},
      {"work/cobb_river.dat --set sensflag=yes", 2, "bad value 'yes' for sensflag"},
      {"work/cobb_river.dat --set", 2, "--set needs a value"},
      {"work/cobb_river.dat --frobnicate", 2, "unknown option '--frobnicate'"},
      {"work/cobb_river.dat --ini missing.ini", 1, "cannot read the preferences file"},
      {"work/cobb_river.dat --set meascolr=purple", 2, "(expected one of: black, bright blue, bright cyan,"},
      {"work/cobb_river.dat --profiles nowhere/p.csv", 2, "the folder "},
      {"work/cobb_river.dat --profiles work", 2, "/work is a directory: give the name of a file"},
      {"work/cobb_river.dat --profiles work/cobb_river.dat", 2, "is an input of the command: it is never written over"},
      {"work/cobb_river.dat --jobs many", 2, "invalid value 'many' of --jobs (a number of threads from 0 to 1024, 0: one per core)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run(c.args), c.status);
    // A single newline means that the message is one line, with no usage text after it.
    EXPECT_EQ(count(err, "\n"), 1u) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(out, "");
    EXPECT_FALSE(fs::exists(top / "work" / "cobb_river.out"));
  }
}

TEST_F(RunCommand, NoDeckOrMissingDeckEndsWithStatusOne) {
  EXPECT_EQ(run(""), 1);
  EXPECT_EQ(out, "NO FILE HAS BEEN LOADED\n");
  EXPECT_EQ(run("work/nowhere.dat"), 1);
  // The deck was given relative to `top`, but the message names it by its absolute path.
  EXPECT_EQ(out, (top / "work" / "nowhere.dat").string() + " DOES NOT EXIST\n");
}

TEST_F(RunCommand, RunWithErrorsEndsWithStatusOne) {
  std::ofstream(top / "work" / "broken.dat") << "A DECK WITHOUT ITS NETWORK CARD\n";
  EXPECT_EQ(run("work/broken.dat"), 1);
  EXPECT_EQ(lines_of(out).back(), "    ..... EXECUTION TERMINATED WITH ERRORS");
}

}  // namespace
