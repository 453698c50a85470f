/*
 * Checks how bytes on disk are cut into lines, through next and through read, which share one
 * position and one line count. The line cases run on both TextFile and StringLines, which must
 * agree. Further tests cover rewinding, failed opens and the helpers that pad and trim text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "records/record.h"

namespace halveron::records {
namespace {

std::filesystem::path sample(const std::string& name, const std::string& bytes) {
  auto path = std::filesystem::path(testing::TempDir()) / name;
  // Binary mode keeps \r and \n as given. The stream closes at the end of this statement, so the
  // file is complete when the path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::vector<std::string> all_lines(LineSource& source) {
  std::vector<std::string> lines;
  std::string line;
  while (source.next(line)) lines.push_back(line);
  return lines;
}

TEST(TextFile, LinesAndCarriageReturns) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A last line without a newline counts, but a final newline starts no further line. The lengths
  // passed in the NUL case keep the bytes after it.
  const std::vector<Case> cases = {
      {"A\nB\n", {"A", "B"}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\r\r\n", {"A\r"}},  // only one carriage return goes
      {"A\nlast", {"A", "last"}},
      {"\n\n", {"", ""}},
      {"", {}},
      {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
  };
  for (const auto& c : cases) {
    auto path = sample("lines.txt", c.bytes);
    TextFile file;
    ASSERT_TRUE(file.open(path.string()));
    EXPECT_EQ(all_lines(file), c.lines);
    EXPECT_EQ(file.lines_read(), static_cast<int>(c.lines.size()));
    StringLines memory(c.bytes);
    EXPECT_EQ(all_lines(memory), c.lines);
  }
}

TEST(TextFile, LongLinesAcrossBuffers) {
  std::string a(200000, 'a'), b(70000, 'b');
  auto path = sample("long.txt", a + "\r\n" + b + "\n" + "c");
  TextFile file;
  ASSERT_TRUE(file.open(path.string()));
  EXPECT_EQ(all_lines(file), (std::vector<std::string>{a, b, "c"}));
}

TEST(TextFile, RewindRestartsTheCount) {
  auto path = sample("rewind.txt", "1\n2\n3\n");
  TextFile file;
  ASSERT_TRUE(file.open(path.string()));
  std::string line;
  file.next(line);
  file.next(line);
  EXPECT_EQ(file.lines_read(), 2);
  file.rewind();
  EXPECT_EQ(file.lines_read(), 0);
  ASSERT_TRUE(file.next(line));
  EXPECT_EQ(line, "1");
  std::int32_t value = 0;
  EXPECT_EQ(read(layout("(I1)"), file, {&value}), ReadStatus::ok);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(file.lines_read(), 2);
  file.close();
  EXPECT_FALSE(file.is_open());
  EXPECT_FALSE(file.next(line));
}

TEST(TextFile, OpenFailsCleanly) {
  TextFile file;
  EXPECT_FALSE(file.open(testing::TempDir()));  // a directory
  EXPECT_FALSE(file.is_open());
  EXPECT_FALSE(file.open((std::filesystem::path(testing::TempDir()) / "no such file").string()));
  std::string line;
  EXPECT_FALSE(file.next(line));
  // Even without targets a read needs a line, so a file that is not open reports its end.
  EXPECT_EQ(read(layout("(I1)"), file, {}), ReadStatus::end_of_file);
}

TEST(Text, FixedAndTrimmed) {
  EXPECT_EQ(fixed("AB", 4), "AB  ");
  EXPECT_EQ(fixed("ABCDEF", 4), "ABCD");
  EXPECT_EQ(fixed("AB", 0), "");
  EXPECT_EQ(trimmed("AB  "), "AB");
  EXPECT_EQ(trimmed(" A B "), " A B");
  EXPECT_EQ(trimmed("   "), "");
}

}  // namespace
}  // namespace halveron::records
