// The outputs of a command written all together or not at all, their destinations checked
// before anything runs, and messages that name the destination, never a scratch file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/files/new_file.h"
#include "support/file_text.h"

namespace halveron::engine {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// Gives each test its own folder, named by process id and test name, so tests run side by side
// cannot count or remove one another's files. The test's name can be read in a member initializer
// because googletest builds the fixture while its test is already the current one.
struct OutputFilesTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("output_files_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  // Hidden entries count too, since a directory iterator skips only "." and ".."; a scratch file
  // left behind would raise the number.
  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }
};

TEST_F(OutputFilesTest, AFailingOutputLeavesNoneOfThemAndIsNamedByItsDestination) {
  std::string error;
  {
    // The block ends the life of files without a commit, so the count after it shows what remains
    // once the waiting table has been dropped.
    OutputFiles files;
    ASSERT_TRUE(files.add_text(dir / "table.csv", "a,b\n", true, error)) << error;
    EXPECT_FALSE(files.add(dir / "graph.png", true,
                           [](const fs::path& temporary, std::string& e) {
                             // The writer knows only its scratch path; the expected message has
                             // that path exchanged for the destination and the words around it
                             // kept.
                             e = "cannot draw into " + temporary.string() + " (no painter)";
                             return false;
                           },
                           error));
    EXPECT_EQ(error, "cannot draw into " + (dir / "graph.png").string() + " (no painter)");
  }
  EXPECT_EQ(entries(), 0u) << "neither the table nor a scratch file";
}

TEST_F(OutputFilesTest, CommitPutsEveryOutputInPlace) {
  write_file(dir / "old.csv", "old\n");
  std::string error;
  OutputFiles files;
  // old.csv exists, so it needs leave to replace (true); deck.dat is new and goes in with false.
  ASSERT_TRUE(files.add_text(dir / "old.csv", "new\n", true, error));
  ASSERT_TRUE(files.add_text(dir / "deck.dat", "deck\n", false, error));
  EXPECT_EQ(read_file(dir / "old.csv"), "old\n") << "nothing in place before the commit";
  ASSERT_TRUE(files.commit(error)) << error;
  EXPECT_EQ(read_file(dir / "old.csv"), "new\n");
  EXPECT_EQ(read_file(dir / "deck.dat"), "deck\n");
  EXPECT_EQ(entries(), 2u);
  // The commit has made deck.dat an existing file, so an add without leave is now refused at once,
  // before another commit.
  EXPECT_FALSE(files.add_text(dir / "deck.dat", "again\n", false, error));
  EXPECT_EQ(error, (dir / "deck.dat").string() + " already exists");
}

TEST_F(OutputFilesTest, DestinationsAreCheckedBeforeAnyRun) {
  write_file(dir / "deck.dat", "deck\n");
  fs::create_directory(dir / "taken.csv");
  struct Case {
    fs::path path;
    std::string message;  // empty: allowed
  };
  // The last path spells the input with an extra "." and is still recognised as the same file,
  // while the message repeats the path as given.
  const Case cases[] = {
      {dir / "new.csv", ""},
      {dir / "taken.csv", (dir / "taken.csv").string() + " is a directory: give the name of a file"},
      {dir / "none" / "t.csv", "the folder " + (dir / "none").string() + " of " + (dir / "none" / "t.csv").string() +
                                   " does not exist"},
      {dir / "deck.dat", (dir / "deck.dat").string() + " is an input of the command: it is never written over"},
      {dir / "." / "deck.dat", (dir / "." / "deck.dat").string() + " is an input of the command: it is never written over"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(destination_allowed(c.path, {(dir / "deck.dat").string()}, error), c.message.empty()) << c.path;
    EXPECT_EQ(error, c.message);
  }
  if (::geteuid() != 0) {  // root writes anywhere
    fs::create_directory(dir / "locked");
    // Read and search rights let the folder be seen and entered; only the missing write right is
    // left to refuse a new file.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    EXPECT_FALSE(destination_allowed(dir / "locked" / "t.csv", {}, error));
    EXPECT_EQ(error, "cannot write in the folder " + (dir / "locked").string() + " of " + (dir / "locked" / "t.csv").string());
    fs::permissions(dir / "locked", fs::perms::owner_all);
  }
}

}  // namespace
}  // namespace halveron::engine
