/*
 * Checks how the path of a deck is split into the names of the files beside it, and how the last
 * deck passes from one application to the next through the INI file. `derive_file_names` starts
 * from `datafile` and fills the other fields; its second argument is the folder for a relative
 * deck. `start_up` and `load_deck` are tested on top of it, and the current directory has to stay
 * the same throughout.
 */
#include "shell/file_names.h"

#include "shell/application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace halveron::shell {
namespace {

namespace fs = std::filesystem;

// Some cases start elsewhere; every case puts the current directory back.
class FileNamesTest : public testing::Test {
 protected:
  void SetUp() override {
    start = fs::current_path();
    dir = fs::weakly_canonical(fs::path(testing::TempDir()) /
                               (std::string("file_names_") + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir / "rivers");
  }
  void TearDown() override {
    fs::current_path(start);
    fs::remove_all(dir);
  }
  fs::path start, dir;
};

TEST_F(FileNamesTest, DerivedNames) {
  struct Case {
    const char* deck;
    const char* namepart;
    const char* extpart;
    const char* filetitl;
  };
  // The extension starts at the last dot and is cut to three characters after it: "river.DECK"
  // gives ".DEC", and the title is shortened with it. A dot at the very start begins no extension,
  // so ".hidden" is all name.
  const Case cases[] = {
      {"BAYOU.TXT", "BAYOU", ".TXT", "BAYOU.TXT"},
      {"BAYOU", "BAYOU", "", "BAYOU"},
      {"river.DECK", "river", ".DEC", "river.DEC"},
      {"A.B.TXT", "A.B", ".TXT", "A.B.TXT"},
      {".hidden", ".hidden", "", ".hidden"},
  };
  const std::string rivers = (dir / "rivers").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck);
    FileNames f;
    f.datafile = rivers + "/" + c.deck;
    EXPECT_TRUE(derive_file_names(f, "/"));
    EXPECT_EQ(f.dirpart, rivers + "/");
    EXPECT_EQ(f.namepart, c.namepart);
    EXPECT_EQ(f.extpart, c.extpart);
    EXPECT_EQ(f.filetitl, c.filetitl);
    EXPECT_EQ(f.curdir, rivers);
    EXPECT_EQ(f.basefile, rivers + "/" + c.namepart);
    EXPECT_EQ(f.outfile, f.basefile + ".out");
    EXPECT_EQ(f.senfile, f.basefile + ".sen");
    EXPECT_EQ(f.sntfile, f.basefile + ".snt");
    EXPECT_EQ(fs::current_path(), start) << "the current directory is never changed";
  }
}

// A relative deck is taken in the folder the caller names, never in the current directory; with
// no such folder it is refused.
TEST_F(FileNamesTest, RelativeDeckAndRootDirectory) {
  FileNames f;
  // The ".." is resolved as well, so the stored path is absolute and normalised.
  f.datafile = "rivers/../rivers/bayou.dat";
  EXPECT_TRUE(derive_file_names(f, dir.string()));
  EXPECT_EQ(f.datafile, (dir / "rivers" / "bayou.dat").string());
  EXPECT_EQ(f.outfile, (dir / "rivers" / "bayou.out").string());
  // A base that is itself relative is refused like an empty one, and the refusal also clears
  // `datafile`.
  for (const char* base : {"", "relative/base"}) {
    FileNames refused;
    refused.datafile = "rivers/bayou.dat";
    EXPECT_FALSE(derive_file_names(refused, base)) << base;
    EXPECT_EQ(refused.datafile, "") << base;
    EXPECT_EQ(refused.outfile, "") << base;
  }

  FileNames root;
  root.datafile = "/BAYOU.TXT";
  derive_file_names(root, "");
  EXPECT_EQ(root.curdir, "/");
  EXPECT_EQ(root.basefile, "/BAYOU") << "no doubled separator";
}

// The INI file stays in the start-up directory; the deck's folder is only the names' curdir.
TEST_F(FileNamesTest, StartUpRestoresTheLastDeckAndLoadRecordsIt) {
  // `start_up` looks for the INI file in the current directory, so this has to come first.
  fs::current_path(dir);
  Application first;
  start_up(first, true);
  EXPECT_EQ(first.inifile, (dir / "halveron.ini").string());
  EXPECT_TRUE(fs::exists(dir / "halveron.ini")) << "created empty at start-up";
  EXPECT_EQ(first.files.filetitl, "No Data File Loaded");
  ASSERT_TRUE(load_deck(first, (dir / "rivers" / "bayou.dat").string()));
  EXPECT_EQ(first.files.curdir, (dir / "rivers").string());
  EXPECT_EQ(fs::current_path(), dir) << "the current directory is never changed";

  fs::current_path(dir);
  // A new object knows nothing of the first, so the deck it shows after `start_up` can only come
  // from what `load_deck` recorded.
  Application second;
  start_up(second, true);
  EXPECT_EQ(second.files.datafile, (dir / "rivers" / "bayou.dat").string());
  EXPECT_EQ(second.files.outfile, (dir / "rivers" / "bayou.out").string());
  EXPECT_EQ(second.inifile, (dir / "halveron.ini").string());
  EXPECT_EQ(fs::current_path(), dir);
}

}  // namespace
}  // namespace halveron::shell
