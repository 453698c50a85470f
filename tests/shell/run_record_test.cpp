// The run record of every command that writes files, and `halveron replay` of it: the replay
// of each command's record is equal, an edited input is named before anything runs, and a
// record never replaces a file of another kind.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/analysis/uncertainty_analysis.h"
#include "engine/record/run_record.h"
#include "support/file_text.h"

namespace {

namespace fs = std::filesystem;
namespace engine = halveron::engine;

using halveron::test_support::read_file;

// Runs the built program on a private copy of the examples, reads the run record it leaves, and
// replays that record into another folder. Each test gets a directory named after the process and
// the test, so tests running side by side do not meet. The halveron() helper goes through the
// shell and leaves the output in out and err, record() parses a record file, and lists() looks a
// path up in it. Every call of halveron() overwrites out and err, so a test must check them before
// the next call.
struct RunRecordCommands : ::testing::Test {
  fs::path dir = fs::temp_directory_path() /
                 ("run_record_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::string out, err;

  void SetUp() override {
    fs::create_directories(dir);
    fs::copy(fs::path(HALVERON_SOURCE_DIR) / "examples", dir, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir); }

  // `halveron ARGS` started in `folder` (the examples' copy by default); the exit status.
  int halveron(const std::string& args, const fs::path& folder = {}) {
    // ARGS is left unquoted so that the shell splits it into words. The output files are named by
    // their full path in dir, so they are found there even when the command starts in another
    // folder. Without the display variables, the plots have to be drawn offscreen.
    const std::string command = "cd '" + (folder.empty() ? dir : folder).string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen '" HALVERON_BINARY
                                "' " + args + " >'" + (dir / "out.txt").string() + "' 2>'" +
                                (dir / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    out = read_file(dir / "out.txt");
    err = read_file(dir / "err.txt");
    // A shell that did not exit normally gives -1, which matches none of the statuses the tests
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  engine::RunRecord record(const fs::path& path) {
    engine::RunRecord r;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    // After a failure the test goes on with whatever the reader left in r.
    EXPECT_TRUE(engine::read_run_record_file(path.string(), r, error)) << error;
    return r;
  }
};

bool lists(const std::vector<engine::RecordedFile>& files, const fs::path& path) {
  for (const engine::RecordedFile& f : files) {
    // The paths are compared as text, so the caller must spell a path as the record does:
    // absolute, under dir.
    if (f.path == path.string()) return true;
  }
  return false;
}

TEST_F(RunRecordCommands, EveryCommandsRecordReplaysEqual) {
  struct Case {
    const char* args;
    const char* record;     // beside the main output
    const char* an_output;  // one of the outputs it must list
    const char* an_input;   // one of the inputs besides the deck
  };
  // The cases share one directory and run in this order. Some write the same record name, as
  // do.svg, do.png and do.pdf all give do.run.json, so a record is checked in the round that wrote
  // it.
  const Case cases[] = {
      {"run cobb_river.dat --set sensflag=T --profiles p.csv", "cobb_river.run.json", "cobb_river.snt",
       "cobb_river.sen"},
      {"uncertainty cobb_river.dat --spec cobb_river.unc --runs 20 --seed 7 --csv u.csv --samples s.csv", "u.run.json",
       "s.csv", "cobb_river.unc"},
      {"sensitivity cobb_river.dat --spec cobb_river_rates.unc --method morris --runs 2 --csv g.csv", "g.run.json",
       "g.csv", "cobb_river_rates.unc"},
      {"calibrate cobb_river.dat --fit COXY --obs cobb_river_survey.ovl --out fit.dat --csv fit.csv", "fit.run.json",
       "fit.dat", "cobb_river_survey.ovl"},
      {"calibrate cobb_river.dat cobb_river_autumn.dat --fit COXY --obs cobb_river=cobb_river_survey.ovl --out-dir "
       "calibrated --csv study.csv",
       "study.run.json", "calibrated/cobb_river_autumn.calibrated.dat", "cobb_river_survey.ovl"},
      {"allocate cobb_river.dat --load LOAD@21 --csv a.csv", "a.run.json", "a.csv", "cobb_river.ovl"},
      {"allocate cobb_river.dat --load LOAD@21 --spec cobb_river.unc --probability 0.2 --runs 20 --out pa.dat",
       "pa.run.json", "pa.dat", "cobb_river.unc"},
      {"plot cobb_river.dat --out do.svg", "do.run.json", "do.svg", "cobb_river.ovl"},
      // An image draws the deck's absolute path, which a replay must draw as recorded.
      {"plot cobb_river.dat --out do.png", "do.run.json", "do.png", "cobb_river.ovl"},
      {"plot cobb_network/cobb_river.net --reach MILL --out reach.png", "reach.run.json", "reach.png",
       "cobb_network/mill_creek.dat"},
      {"calibrate cobb_river.dat --fit COXY --obs cobb_river_survey.ovl --out fitp.dat --plot fit.png", "fitp.run.json",
       "fit.png", "cobb_river_survey.ovl"},
      {"allocate cobb_river.dat --load LOAD@21 --plot a.png", "a.run.json", "a.png", "cobb_river.ovl"},
      {"plot cobb_river.dat --out do.pdf", "do.run.json", "do.pdf", "cobb_river.ovl"},
      {"run cobb_network/cobb_river.net", "cobb_network/cobb_river.run.json", "cobb_network/mill_creek.out",
       "cobb_network/mill_creek.dat"},
      {"run cobb_network/cobb_river.net --set sensflag=T", "cobb_network/cobb_river.run.json",
       "cobb_network/cobb_river.snt", "cobb_network/cobb_river.sen"},
  };
  fs::create_directory(dir / "calibrated");
  int replays = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ASSERT_EQ(halveron(c.args), 0) << err;
    const engine::RunRecord r = record(dir / c.record);
    EXPECT_EQ(r.folder, dir.string());
    // Argument 1 is the command word: "run cobb_river.dat ..." is cut at its first blank and gives
    // "run".
    EXPECT_EQ(r.arguments.at(1), std::string(c.args).substr(0, std::string(c.args).find(' ')));
    EXPECT_TRUE(lists(r.outputs, dir / c.an_output));
    EXPECT_TRUE(lists(r.inputs, dir / c.an_input));
    // A record cannot hold its own digest, so it must not stand among its outputs.
    EXPECT_FALSE(lists(r.outputs, dir / c.record));
    for (const engine::RecordedFile& f : r.outputs) {
      // The digest is taken again from the bytes on disk, before a later case can write over them.
      EXPECT_EQ(f.sha256, engine::sha256_hex(read_file(f.path))) << f.path;
    }

    // A fresh folder for each round (replay_1, replay_2 and so on), so that a file left by an
    // earlier replay cannot satisfy the checks below.
    const fs::path again = dir / ("replay_" + std::to_string(++replays));
    ASSERT_EQ(halveron(std::string("replay ") + c.record + " --dir " + again.string()), 0) << err << out;
    EXPECT_NE(out.find("outputs equal"), std::string::npos) << out;
    // Outputs keep their place relative to the recorded folder:
    // calibrated/cobb_river_autumn.calibrated.dat appears in a calibrated folder below the
    // replay's own.
    EXPECT_TRUE(fs::exists(again / c.an_output));
    EXPECT_FALSE(fs::exists(again / c.record)) << "a replay writes no record of its own";
  }
  // The analyses that draw at random keep their seed, given or not.
  EXPECT_EQ(record(dir / "u.run.json").seeds, std::vector<std::uint64_t>{7});
  EXPECT_EQ(record(dir / "u.run.json").runs, 20);
  EXPECT_EQ(record(dir / "fit.run.json").seeds.size(), 1u);
  // This case was called without --seed, so the record must name the default that was used.
  EXPECT_EQ(record(dir / "pa.run.json").seeds, std::vector<std::uint64_t>{engine::kDefaultSeed});
  // By now a.run.json is the record of the later case, the one with --plot a.png. It has no --spec
  // and draws nothing at random, so there is no seed to keep.
  EXPECT_TRUE(record(dir / "a.run.json").seeds.empty());
  // A study's record lists every deck and every survey of it.
  for (const char* input : {"cobb_river.dat", "cobb_river_autumn.dat", "cobb_river_autumn_survey.ovl"}) {
    EXPECT_TRUE(lists(record(dir / "study.run.json").inputs, dir / input)) << input;
  }
}

TEST_F(RunRecordCommands, AReplayNamesAnEditedInputAndRunsNothing) {
  ASSERT_EQ(halveron("run cobb_river.dat"), 0) << err;
  // One added line end is enough to count as an edit, even though it adds no data.
  std::ofstream(dir / "cobb_river.ovl", std::ios::app) << "\n";
  const fs::path again = dir / "again";
  EXPECT_EQ(halveron("replay cobb_river.run.json --dir " + again.string()), 1);
  EXPECT_NE(err.find("input changed since the record: " + (dir / "cobb_river.ovl").string()), std::string::npos)
      << err;
  // The deck is unchanged and must not be named: only the edited file is.
  EXPECT_EQ(err.find("cobb_river.dat"), std::string::npos) << err;
  // Not even the replay's folder is made, which shows that the check comes first.
  EXPECT_FALSE(fs::exists(again));
}

TEST_F(RunRecordCommands, AReplayListsAnOutputThatDiffers) {
  ASSERT_EQ(halveron("uncertainty cobb_river.dat --spec cobb_river.unc --runs 20 --csv u.csv"), 0) << err;
  // The record claims another table: the replay makes the true one and says it differs.
  std::string text = read_file(dir / "u.run.json");
  const std::string digest = engine::sha256_hex(read_file(dir / "u.csv"));
  // 64 zeros are as long as a SHA-256 digest in hexadecimal, so the record stays well formed and
  // only its claim is false. A digest missing from the text would make replace throw and fail the
  // test.
  text.replace(text.find(digest), digest.size(), std::string(64, '0'));
  std::ofstream(dir / "u.run.json", std::ios::binary | std::ios::trunc) << text;
  EXPECT_EQ(halveron("replay u.run.json --dir " + (dir / "again").string()), 1);
  // The path told is that of the replay's copy, not of the original table.
  EXPECT_NE(err.find("differs: " + (dir / "again" / "u.csv").string()), std::string::npos) << err;
}

TEST_F(RunRecordCommands, ARecordNeverReplacesAnotherKindOfFile) {
  // One text is not JSON at all, the other is valid JSON with a foreign format name; both must be
  // refused.
  for (const char* text : {"notes of the survey\n", "{\"format\": \"something-else\"}\n"}) {
    SCOPED_TRACE(text);
    std::ofstream(dir / "u.run.json", std::ios::binary | std::ios::trunc) << text;
    EXPECT_EQ(halveron("uncertainty cobb_river.dat --spec cobb_river.unc --runs 20 --csv u.csv"), 2);
    EXPECT_NE(err.find("is not a run record"), std::string::npos) << err;
    EXPECT_EQ(read_file(dir / "u.run.json"), text);
    EXPECT_FALSE(fs::exists(dir / "u.csv")) << "nothing runs";
  }
  // --no-record runs it and leaves the file alone.
  EXPECT_EQ(halveron("uncertainty cobb_river.dat --spec cobb_river.unc --runs 20 --csv u.csv --no-record"), 0) << err;
  EXPECT_TRUE(fs::exists(dir / "u.csv"));
  // This is the text of the loop's last round, still in place after a run that succeeded.
  EXPECT_EQ(read_file(dir / "u.run.json"), "{\"format\": \"something-else\"}\n");
}

}  // namespace
