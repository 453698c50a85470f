/*
 * Wraps path handling, file tests and whole-file reads and writes, reporting failure by return
 * value. ScratchFile holds an open stream and its path together: create sets both, write remembers
 * the first failure, and commit, release or discard ends the pair, after which create may be
 * called again. replace_file hands its work to write_new_file.
 */
#include "engine/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "engine/files/new_file.h"

namespace halveron::engine {

namespace fs = std::filesystem;

bool delete_file(const std::string& path) {
  // A missing file counts as deleted.
  if (!file_exists(path)) return true;
  return ::unlink(path.c_str()) == 0;
}

bool rename_file(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

std::string absolute_path(const std::string& path, const std::string& base) {
  if (path.empty()) return path;
  fs::path p(path);
  if (p.is_relative()) {
    // A relative base would make the result depend on the current directory, so it gives an empty
    // string.
    if (base.empty() || fs::path(base).is_relative()) return {};
    p = fs::path(base) / p;
  }
  std::string text = p.lexically_normal().string();
  // "dir/" and "dir/." name the folder itself.
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool is_regular_file(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

bool read_whole_file(const std::string& path, std::string& text) {
  if (!is_regular_file(path)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  // An empty file sets the fail bit on `all`, not on `in`, so it still reads as empty text with
  // true.
  all << in.rdbuf();
  text = all.str();
  return !in.bad();
}

bool file_exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link whose target is gone still counts as existing.
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool same_file(const std::string& a, const std::string& b) {
  // Device and inode, so links and differently spelled paths of one file compare equal.
  std::error_code error;
  const bool same = fs::equivalent(a, b, error);
  return !error && same;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name) {
  // A folder "/" gives "/name", not "//name", which POSIX leaves undefined.
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

ScratchFile::~ScratchFile() { discard(); }

bool ScratchFile::create(const std::string& folder, const std::string& prefix, const std::string& suffix) {
  // A file left from an earlier create is removed first, so one object can be reused.
  discard();
  failed_ = false;
  std::string pattern = joined(folder, prefix + "XXXXXX" + suffix);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkostemps needs the suffix length to find the six X before it, and it writes the chosen name
  // into the buffer, hence the writable copy.
  const int fd = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return false;
  // mkostemps creates the file with mode 0600; an output file gets the usual mode.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  file_ = ::fdopen(fd, "w+b");
  if (file_ == nullptr) {
    ::close(fd);
    ::unlink(name.data());
    return false;
  }
  path_ = name.data();
  return true;
}

bool ScratchFile::write(std::string_view bytes) {
  if (file_ == nullptr || failed_) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  return !failed_;
}

bool ScratchFile::commit(const std::string& final_path) {
  if (file_ == nullptr) return false;
  bool ok = !failed_ && std::fflush(file_) == 0 && std::ferror(file_) == 0;
  // fclose stands first in the expression so that the stream is closed even after a failed write.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  ok = ok && std::rename(path_.c_str(), final_path.c_str()) == 0;
  if (!ok) ::unlink(path_.c_str());
  path_.clear();
  return ok;
}

std::string ScratchFile::release() {
  if (file_ == nullptr) return {};
  bool ok = !failed_ && std::fflush(file_) == 0 && std::ferror(file_) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok) ::unlink(path_.c_str());
  std::string released = ok ? path_ : std::string();
  path_.clear();
  return released;
}

void ScratchFile::discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  // After commit or release path_ is empty, so the destructor leaves the finished file alone.
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

bool replace_file(const std::string& path, std::string_view text) {
  std::string error;
  return write_new_file(path, text, true, error);
}

bool create_empty_file(const std::string& path) {
  if (file_exists(path)) return true;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // EEXIST means another process made the file after the test above, which is as good as making it
  // here.
  if (fd < 0) return errno == EEXIST;
  return ::close(fd) == 0;
}

}  // namespace halveron::engine
