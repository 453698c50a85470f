#include "engine/files/new_file.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <system_error>

namespace halveron::engine {

namespace {

namespace fs = std::filesystem;

// A name no other writer uses: hidden, beside the target, with the target's extension so
// that writers choosing a format by extension see the right one.
fs::path temporary_beside(const fs::path& path) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  std::string name(1, '.');
  name.append(path.stem().string()).append(".part").append(std::to_string(stamp)).append("-");
  name.append(std::to_string(counter.fetch_add(1))).append(path.extension().string());
  return path.parent_path() / name;
}

// Moves `from` to `to`; without `replace` only when nothing is at `to` (a hard link fails on
// an existing name, so no file that appeared meanwhile is overwritten).
bool move_into_place(const fs::path& from, const fs::path& to, bool replace, std::string& error) {
  std::error_code ec;
  if (replace) {
    fs::rename(from, to, ec);
  } else {
    fs::create_hard_link(from, to, ec);
    if (ec == std::errc::file_exists) {
      error = to.string() + " already exists";
      return false;
    }
    if (ec && !fs::exists(to)) {  // a file system without hard links
      ec.clear();
      fs::rename(from, to, ec);
    }
  }
  if (ec) error = "cannot write " + to.string() + ": " + ec.message();
  return !ec;
}

}  // namespace

bool place_new_file(const fs::path& path, bool replace,
                    const std::function<bool(const fs::path& temporary, std::string& error)>& write,
                    std::string& error) {
  std::error_code ec;
  if (!replace && fs::exists(fs::symlink_status(path, ec))) {
    error = path.string() + " already exists";
    return false;
  }
  const fs::path temporary = temporary_beside(path);
  const bool ok = write(temporary, error) && move_into_place(temporary, path, replace, error);
  fs::remove(temporary, ec);
  return ok;
}

bool write_new_file(const fs::path& path, std::string_view text, bool replace, std::string& error) {
  return place_new_file(
      path, replace,
      [&](const fs::path& temporary, std::string& e) {
        std::FILE* f = std::fopen(temporary.c_str(), "wbx");
        if (f == nullptr) {
          e = "cannot write " + path.string();
          return false;
        }
        const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        const bool closed = std::fclose(f) == 0;
        if (!written || !closed) e = "cannot write " + path.string();
        return written && closed;
      },
      error);
}

}  // namespace halveron::engine
