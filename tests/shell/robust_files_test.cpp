// `halveron run` against decks that are not text files and against files it cannot write:
// a full disk (/dev/full), a name taken by a directory, a directory that refuses new files.
// Each is told in one line and the execution ends with errors; nothing reports success.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr const char* kWithErrors = "    ..... EXECUTION TERMINATED WITH ERRORS\n";

class RobustFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::weakly_canonical(fs::path(testing::TempDir()) /
                               ("robust_files_" + std::to_string(::getpid()) + "_" +
                                testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(HALVERON_FIXTURES) / "shell" / "small_river.dat", dir / "river.dat");
    std::ofstream(dir / "river.sen") << "COXY         10.0   -10.0\n";
  }
  void TearDown() override {
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
  }

  // Runs `halveron run DECK ARGS` in the deck's directory, bounded in time so that a
  // regression that blocks shows as a failure; returns the exit status.
  int run(const std::string& deck, const std::string& args = "") {
    const fs::path out = fs::path(testing::TempDir()) / ("robust_files_out_" + std::to_string(::getpid()));
    const std::string command = "cd '" + dir.string() + "' && timeout 20 '" HALVERON_BINARY "' run '" + deck + "' " +
                                args + " >'" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    stdout_text = text.str();
    fs::remove(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir;
  std::string stdout_text;
};

TEST_F(RobustFiles, DecksThatAreNotTextFiles) {
  struct Case {
    const char* what;
    std::function<std::string(const fs::path&)> make;  // returns the deck's path
    const char* line;                                  // the window line; the path is put before it
  };
  const Case cases[] = {
      {"a directory", [](const fs::path& d) { fs::create_directories(d / "deck.dat"); return (d / "deck.dat").string(); },
       " DOES NOT EXIST\n"},
      {"a named pipe",
       [](const fs::path& d) {
         mkfifo((d / "pipe.dat").c_str(), 0600);
         return (d / "pipe.dat").string();
       },
       " DOES NOT EXIST\n"},
      {"an empty file",
       [](const fs::path& d) {
         std::ofstream(d / "empty.dat");
         return (d / "empty.dat").string();
       },
       ""},
  };
  for (const Case& c : cases) {
    const std::string deck = c.make(dir);
    EXPECT_EQ(run(deck), 1) << c.what << ": " << stdout_text;
    if (*c.line != '\0') {
      EXPECT_EQ(stdout_text, deck + c.line) << c.what;
    } else {
      EXPECT_EQ(stdout_text, std::string(" ***** UNEXPECTED END OF INPUT FILE AFTER LINE NUMBER     0\n") + kWithErrors);
    }
  }
}

TEST_F(RobustFiles, ADeckUnreadableByPermission) {
  // The tests run as root in CI, and root reads every file whatever its mode; the directory
  // and the named pipe of DecksThatAreNotTextFiles stand in for it there.
  if (geteuid() == 0) GTEST_SKIP() << "root reads files of any mode";
  fs::permissions(dir / "river.dat", fs::perms::none);
  EXPECT_EQ(run((dir / "river.dat").string()), 1);
  EXPECT_EQ(stdout_text, (dir / "river.dat").string() + " DOES NOT EXIST\n");
}

TEST_F(RobustFiles, OutputsThatCannotBeWritten) {
  // A full disk is ADiskThatFillsUpDuringTheRun; here a directory takes an output's name. (One
  // taking the --profiles name is refused before the run: the command-line run test.)
  struct Case {
    const char* what;
    const char* name;
    const char* args;
  };
  const Case cases[] = {
      {"the report's name taken by a directory", "river.out", ""},
      {"the sensitivity table's name taken by a directory", "river.snt", "--set sensflag=T"},
  };
  for (const Case& c : cases) {
    const fs::path target = dir / c.name;
    fs::create_directories(target);
    EXPECT_EQ(run("river.dat", c.args), 1) << c.what << ": " << stdout_text;
    const std::string told = " ***** CANNOT WRITE FILE " + target.string() + "\n";
    EXPECT_NE(stdout_text.find(told), std::string::npos) << c.what << ": " << stdout_text;
    EXPECT_EQ(stdout_text.substr(stdout_text.size() - std::string(kWithErrors).size()), kWithErrors) << c.what;
    EXPECT_EQ(stdout_text.find("TERMINATED NORMALLY"), std::string::npos) << c.what;
    fs::remove_all(target);
  }
}

TEST_F(RobustFiles, OutputsAreReplacedNeverWrittenThrough) {
  // Every output is written under a scratch name and renamed into place: a link at its name is
  // replaced, and the file it points to is never touched.
  std::ofstream(dir / "someone_else.txt") << "keep me\n";
  for (const char* name : {"river.out", "river.snt", "river.pb1", "river.ps1", "temp.txt"}) {
    fs::create_symlink(dir / "someone_else.txt", dir / name);
  }
  EXPECT_EQ(run("river.dat", "--set sensflag=T --set plotflag=T"), 0) << stdout_text;
  for (const char* name : {"river.out", "river.snt", "river.pb1", "river.ps1"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name))) << name;
  }
  std::ifstream kept(dir / "someone_else.txt");
  std::stringstream text;
  text << kept.rdbuf();
  EXPECT_EQ(text.str(), "keep me\n");
}

TEST_F(RobustFiles, ADiskThatFillsUpDuringTheRun) {
  // A file-size limit of 8 KiB stops the report part way, like a disk that fills up; the
  // shell ignores the signal of the limit so that the write fails instead.
  struct Case {
    const char* what;
    const char* deck;
  } cases[] = {
      {"a run that ends normally", "river.dat"},
      // Found here: the report of a run with errors was closed without a check, so its end,
      // with the error message, was lost without a word.
      {"a run that ends with errors", "broken.dat"},
  };
  std::ifstream sound(dir / "river.dat");
  std::stringstream deck;
  deck << sound.rdbuf();
  std::string broken = deck.str();
  broken.replace(broken.rfind("HALT"), 4, "BADC");
  std::ofstream(dir / "broken.dat") << broken;
  for (const Case& c : cases) {
    const std::string command = "cd '" + dir.string() + "' && trap '' XFSZ && ulimit -f 8 && timeout 20 '" HALVERON_BINARY
                                "' run " + c.deck + " > out.txt 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(dir / "out.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string report = (dir / c.deck).replace_extension(".out").string();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.what << ": " << text.str();
    EXPECT_NE(text.str().find(" ***** CANNOT WRITE FILE " + report + "\n"), std::string::npos) << c.what << ": " << text.str();
    EXPECT_EQ(text.str().find("TERMINATED NORMALLY"), std::string::npos) << c.what;
  }
}

TEST_F(RobustFiles, ADirectoryThatRefusesNewFiles) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into directories of any mode";
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(run("river.dat"), 1);
  EXPECT_NE(stdout_text.find(" ***** CANNOT WRITE FILE " + (dir / "river.out").string()), std::string::npos)
      << stdout_text;
}

}  // namespace
