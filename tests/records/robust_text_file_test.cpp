// Files that are not text files: opening them fails at once instead of blocking or
// reading forever; lines of any length and content still read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "records/record.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using halveron::records::TextFile;

struct Scratch {
  fs::path dir = fs::path(testing::TempDir()) / ("robust_text_file_" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
};

TEST(RobustTextFile, OnlyRegularFilesOpen) {
  Scratch s;
  const fs::path pipe = s.dir / "deck.dat";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Found while feeding decks of every kind: a named pipe blocked the open until a writer came.
  // Should the open block again, this writer lets it go on (and the test fail) instead of hanging.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int tries = 0; tries < 200 && !done; ++tries) {
      int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        ::close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  TextFile file;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(file.open(pipe.string())) << "a named pipe";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the open waited for a writer";
  done = true;
  writer.join();

  const fs::path link = s.dir / "link.dat";
  std::ofstream(s.dir / "real.dat") << "TITLE\n";
  fs::create_symlink(s.dir / "real.dat", link);
  struct Case {
    std::string path;
    bool opens;
  } cases[] = {
      {"/dev/zero", false},          // would never end
      {"/dev/null", false},
      {s.dir.string(), false},       // a directory
      {(s.dir / "real.dat").string(), true},
      {link.string(), true},         // a link to a text file is that file
  };
  for (const Case& c : cases) EXPECT_EQ(file.open(c.path), c.opens) << c.path;
}

TEST(RobustTextFile, LinesOfAnyLengthAndContent) {
  Scratch s;
  const std::string big(50u << 20, 'x');
  const std::string odd = "tab\there, NUL\0inside, Rivi\xc3\xa8re\r"s;
  std::ofstream(s.dir / "odd.dat", std::ios::binary) << big << "\n" << odd << "\n\r\n" << "last";
  TextFile file;
  ASSERT_TRUE(file.open((s.dir / "odd.dat").string()));
  std::string line;
  ASSERT_TRUE(file.next(line));
  EXPECT_EQ(line.size(), big.size());
  ASSERT_TRUE(file.next(line));
  EXPECT_EQ(line, odd.substr(0, odd.size() - 1));
  ASSERT_TRUE(file.next(line));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(file.next(line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(file.next(line));
}

}  // namespace
