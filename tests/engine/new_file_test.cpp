// Every output file goes into place one way: a new file created exclusively beside the target
// (hidden, with the target's extension and the usual permissions), moved over it when complete,
// and never over an existing file without leave to replace.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/files/files.h"
#include "engine/files/new_file.h"
#include "support/file_text.h"

namespace halveron::engine {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(NewFile, EveryWayPutsAWholeFileInPlaceAndLeavesNothingElse) {
  const fs::path dir = fs::temp_directory_path() / ("new_file_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const mode_t mask = ::umask(027);
  const fs::path deck = dir / "river.out";
  std::string error;

  EXPECT_TRUE(write_new_file(deck, "first", false, error)) << error;
  EXPECT_FALSE(write_new_file(deck, "second", false, error));
  EXPECT_EQ(error, deck.string() + " already exists");
  EXPECT_EQ(read_file(deck), "first") << "a file is never replaced without leave";
  EXPECT_TRUE(replace_file(deck.string(), "third"));
  EXPECT_EQ(read_file(deck), "third");
  EXPECT_EQ(mode_of(deck), 0640u);

  // A writer that opens its file by name gets a new empty file with the target's extension.
  const fs::path image = dir / "graph.bmp";
  fs::path seen;
  EXPECT_TRUE(place_new_file(
      image, false,
      [&](const fs::path& temporary, std::string&) {
        seen = temporary;
        EXPECT_TRUE(fs::is_regular_file(temporary) && fs::file_size(temporary) == 0);
        test_support::write_file(temporary, "BM");
        return true;
      },
      error))
      << error;
  EXPECT_EQ(seen.parent_path(), dir);
  EXPECT_EQ(seen.extension(), ".bmp");
  EXPECT_EQ(seen.filename().string().front(), '.');
  EXPECT_EQ(read_file(image), "BM");
  EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})), 2u) << "no scratch file is left";
  ::umask(mask);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace halveron::engine
