// The files the program rewrites as a whole (the INI file, the sensitivity parameter file,
// image.bmp) on a disk that fills up while they are written: the write fails and the file
// keeps its old contents. A file-size limit in a child process stands in for the full disk.
// Found here: the temporary file's last buffered bytes failed to reach the disk, and the
// truncated file was renamed over the old one all the same.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/files/files.h"
#include "shell/preferences.h"
#include "shell/sensitivity_parameters.h"

namespace {

namespace fs = std::filesystem;
using namespace halveron;

// Runs `write` in a child whose files cannot grow beyond `limit` bytes; its result.
bool write_on_a_full_disk(const std::function<bool()>& write, rlim_t limit) {
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails instead of killing
    rlimit r{limit, limit};
    setrlimit(RLIMIT_FSIZE, &r);
    _exit(write() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RobustFullDisk, FilesRewrittenAsAWholeKeepTheirOldContents) {
  const fs::path dir = fs::temp_directory_path() / ("robust_full_disk_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  shell::Preferences prefs;
  prefs.sensflag = true;
  prefs.editor = std::string(150, 'e');
  shell::SensitivitySets sets;
  sets.sets.push_back({"COXY    ", 0, {10.0f}});
  struct Case {
    const char* file;
    std::function<bool(const std::string&)> write;
  } cases[] = {
      {"halveron.ini", [&](const std::string& path) { return shell::write_preferences(prefs, path); }},
      {"river.sen",
       [&](const std::string& path) { return engine::replace_file(path, shell::parameter_file_text(sets, true)); }},
      {"image.bmp", [](const std::string& path) { return engine::replace_file(path, std::string(4096, 'B')); }},
  };
  for (const Case& c : cases) {
    const fs::path path = dir / c.file;
    const std::string old = "the old contents, written before the disk filled up\n";
    std::ofstream(path, std::ios::binary) << old;
    EXPECT_FALSE(write_on_a_full_disk([&] { return c.write(path.string()); }, 64)) << c.file;
    EXPECT_EQ(contents(path), old) << c.file << " was cut short";
    EXPECT_TRUE(write_on_a_full_disk([&] { return c.write(path.string()); }, 1 << 20)) << c.file;
    EXPECT_NE(contents(path), old) << c.file << " with room to spare";
  }
  fs::remove_all(dir);
}

}  // namespace
