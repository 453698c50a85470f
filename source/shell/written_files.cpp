#include "shell/written_files.h"

#include <filesystem>
#include <set>

namespace halveron::shell {

namespace {

// One spelling per file, so that "./image.bmp" and its absolute path are the same file.
std::string key_of(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : canonical.string();
}

std::set<std::string>& written() {
  static std::set<std::string> files;  // only the interface thread writes files here
  return files;
}

}  // namespace

void note_written(const std::string& path) { written().insert(key_of(path)); }

bool written_by_program(const std::string& path) { return written().count(key_of(path)) > 0; }

}  // namespace halveron::shell
