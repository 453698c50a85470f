// The built `halveron` as a headless program: it links no Qt, it keeps writing its files when
// its output pipe closes, two of it in one folder at once do not mix their files, and the
// desktop program and the drawing say what they need in one line or nothing at all.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"

#include "support/file_text.h"

namespace {

namespace fs = std::filesystem;

using halveron::test_support::read_file;

class HeadlessProgram : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::weakly_canonical(fs::path(testing::TempDir()) /
                               (std::string("headless_") + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* ext : {".dat", ".sen", ".ovl"}) {
      fs::copy_file(fs::path(HALVERON_SOURCE_DIR) / "examples" / (std::string("cobb_river") + ext),
                    dir / (std::string("cobb_river") + ext));
    }
    fs::copy_file(fs::path(HALVERON_FIXTURES) / "shell" / "small_river.dat", dir / "small.dat");
    std::ofstream(dir / "small.sen") << "COXY         10.0   -10.0\nSEDI         20.0\n";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs a shell command in `dir` with the fixed clock; its exit status, stdout in `out`, stderr in `err`.
  int shell(const std::string& command) {
    const std::string full = "cd '" + dir.string() + "' && export HALVERON_FIXED_CLOCK=2026-12-22T09:30 && " +
                             command + " >'" + (dir / "stdout.txt").string() + "' 2>'" + (dir / "stderr.txt").string() +
                             "'";
    const int status = std::system(full.c_str());
    out = read_file(dir / "stdout.txt");
    err = read_file(dir / "stderr.txt");
    fs::remove(dir / "stdout.txt");
    fs::remove(dir / "stderr.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The files a run of DECK writes beside it, by name, removed afterwards.
  std::map<std::string, std::string> take_outputs(const std::string& deck) {
    std::map<std::string, std::string> files;
    for (const char* ext : {".out", ".snt", ".pb1", ".ps1", ".csv"}) {
      const fs::path p = dir / (deck + ext);
      if (fs::exists(p)) files[deck + ext] = read_file(p);
      fs::remove(p);
    }
    return files;
  }

  fs::path dir;
  std::string out, err;
};

const std::string kProgram = "'" HALVERON_BINARY "'";

TEST_F(HeadlessProgram, LinksNoQt) {
  ASSERT_EQ(shell("ldd " + kProgram), 0);
  EXPECT_NE(out.find("libc.so"), std::string::npos) << out;
  EXPECT_EQ(out.find("libQt"), std::string::npos) << out;
}

// The calibration's numerical libraries are a plugin loaded on the first fit: the program
// starts without them, and its fit through the plugin is the fit of this process, which links them.
TEST_F(HeadlessProgram, LoadsTheNumericalLibrariesOnlyForAFit) {
  ASSERT_EQ(shell("ldd " + kProgram), 0);
  for (const char* library : {"libceres", "libnlopt", "libglog", "liblapack", "libblas", "libgfortran"}) {
    EXPECT_EQ(out.find(library), std::string::npos) << library << "\n" << out;
  }
  fs::copy_file(fs::path(HALVERON_SOURCE_DIR) / "examples" / "cobb_river_survey.ovl", dir / "survey.ovl");
  const std::string args = " calibrate '" + (dir / "cobb_river.dat").string() + "' --fit COXY,SEDI --obs '" +
                           (dir / "survey.ovl").string() + "' --jobs 2 --out '" + (dir / "fitted.dat").string() + "'";
  ASSERT_EQ(shell(kProgram + args), 0) << err;
  const std::string program_out = out;
  const std::string program_deck = read_file(dir / "fitted.dat");
  fs::remove(dir / "fitted.dat");
  EXPECT_NE(program_out.find("Stopped: converged"), std::string::npos) << program_out;

  std::vector<std::string> words;
  std::istringstream split(args);
  for (std::string w; split >> w;) words.push_back(w.front() == '\'' ? w.substr(1, w.size() - 2) : w);
  words.insert(words.begin(), "halveron");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  std::ostringstream o, e;
  ASSERT_EQ(halveron::cli::command_line(static_cast<int>(argv.size()), argv.data(), o, e), 0) << e.str();
  EXPECT_EQ(program_out, o.str());
  EXPECT_EQ(program_deck, read_file(dir / "fitted.dat"));
}

TEST_F(HeadlessProgram, AClosedOutputPipeLeavesACompleteReport) {
  ASSERT_EQ(shell(kProgram + " run cobb_river.dat --set sensflag=T"), 0);
  const std::string whole = read_file(dir / "cobb_river.out");
  fs::remove(dir / "cobb_river.out");
  shell(kProgram + " run cobb_river.dat --set sensflag=T | head -1");
  EXPECT_EQ(out, "     ..... BASIC NETWORK DATA READ COMPLETE\n");
  EXPECT_EQ(read_file(dir / "cobb_river.out"), whole);
}

TEST_F(HeadlessProgram, TwoRunsInOneFolderAtOnceWriteWhatEachWritesAlone) {
  const std::string args = " --set sensflag=T --set plotflag=T";
  std::map<std::string, std::string> alone;
  for (const std::string deck : {"cobb_river", "small"}) {
    ASSERT_EQ(shell(kProgram + " run " + deck + ".dat" + args + " --profiles " + deck + ".csv"), 0) << out;
    for (auto& [name, bytes] : take_outputs(deck)) alone[name] = bytes;
  }
  ASSERT_EQ(alone.size(), 10u);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string a = kProgram + " run cobb_river.dat" + args + " --profiles cobb_river.csv >a.txt";
    const std::string b = kProgram + " run small.dat" + args + " --profiles small.csv >b.txt";
    ASSERT_EQ(shell("(" + a + " & " + b + " & wait %1 && wait %2)"), 0) << err;
    std::map<std::string, std::string> together = take_outputs("cobb_river");
    for (auto& [name, bytes] : take_outputs("small")) together[name] = bytes;
    EXPECT_EQ(together, alone);
  }
}

TEST_F(HeadlessProgram, DesktopWithoutADisplaySaysSoInOneLine) {
  EXPECT_EQ(shell("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + kProgram), 1);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("no display"), std::string::npos) << err;
}

TEST_F(HeadlessProgram, DrawingWithoutASessionPrintsNoNoise) {
  EXPECT_EQ(shell("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR " + kProgram +
                  " plot cobb_river.dat --out do.png"),
            0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(read_file(dir / "do.png").substr(1, 3), "PNG");
}

}  // namespace
