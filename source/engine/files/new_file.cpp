#include "engine/files/new_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <unistd.h>

#include "engine/files/files.h"

namespace halveron::engine {

namespace {

namespace fs = std::filesystem;

// A new empty file no other writer uses: hidden, beside the target, created exclusively with
// the usual permissions, with the target's extension so that writers choosing a format by
// extension see the right one. Its path, or empty (with the reason in `error`) when it cannot be.
fs::path temporary_beside(const fs::path& path, std::string& error) {
  ScratchFile scratch;
  const std::string folder = path.parent_path().empty() ? "." : path.parent_path().string();
  std::string prefix(1, '.');  // appended, not added: GCC 12 warns wrongly on "." + string
  prefix.append(path.stem().string()).append(".part");
  std::string made;
  if (scratch.create(folder, prefix, path.extension().string())) made = scratch.release();
  if (made.empty()) error = "cannot write " + path.string() + ": " + std::strerror(errno);
  return made;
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

// The scratch file a new `path` is written into; empty, with the reason, when `path` exists and
// may not be replaced or no scratch file can be made beside it.
fs::path scratch_for(const fs::path& path, bool replace, std::string& error) {
  std::error_code ec;
  if (!replace && fs::exists(fs::symlink_status(path, ec))) {
    error = path.string() + " already exists";
    return {};
  }
  return temporary_beside(path, error);
}

}  // namespace

bool place_new_file(const fs::path& path, bool replace,
                    const std::function<bool(const fs::path& temporary, std::string& error)>& write,
                    std::string& error) {
  const fs::path temporary = scratch_for(path, replace, error);
  if (temporary.empty()) return false;
  const bool ok = write(temporary, error) && move_into_place(temporary, path, replace, error);
  std::error_code ec;
  fs::remove(temporary, ec);
  return ok;
}

namespace {

bool write_text(const fs::path& temporary, const fs::path& path, std::string_view text, std::string& error) {
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (f == nullptr) {
    error = "cannot write " + path.string();
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) error = "cannot write " + path.string();
  return written && closed;
}

// A writer's message names the file it was handed; the user knows only the destination.
void name_destination(std::string& error, const fs::path& temporary, const fs::path& path) {
  const std::string scratch = temporary.string();
  for (std::size_t at = error.find(scratch); at != std::string::npos; at = error.find(scratch, at)) {
    error.replace(at, scratch.size(), path.string());
    at += path.string().size();
  }
}

}  // namespace

bool write_new_file(const fs::path& path, std::string_view text, bool replace, std::string& error) {
  return place_new_file(
      path, replace, [&](const fs::path& temporary, std::string& e) { return write_text(temporary, path, text, e); },
      error);
}

bool destination_allowed(const fs::path& path, const std::vector<std::string>& inputs, std::string& error) {
  std::error_code ec;
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (fs::is_directory(path, ec)) {
    error = path.string() + " is a directory: give the name of a file";
  } else if (!fs::is_directory(folder, ec)) {
    error = "the folder " + folder.string() + " of " + path.string() + " does not exist";
  } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write in the folder " + folder.string() + " of " + path.string();
  } else {
    for (const std::string& in : inputs) {
      if (!in.empty() && (fs::path(in) == path || fs::equivalent(in, path, ec))) {
        error = path.string() + " is an input of the command: it is never written over";
        return false;
      }
    }
    return true;
  }
  return false;
}

OutputFiles::~OutputFiles() {
  std::error_code ec;
  for (const Staged& s : staged_) fs::remove(s.temporary, ec);
}

bool OutputFiles::add(const fs::path& path, bool replace,
                      const std::function<bool(const fs::path& temporary, std::string& error)>& write,
                      std::string& error) {
  const fs::path temporary = scratch_for(path, replace, error);
  if (temporary.empty()) return false;
  staged_.push_back({temporary, path, replace});  // removed with the rest if the write fails
  if (write(temporary, error)) return true;
  name_destination(error, temporary, path);
  return false;
}

bool OutputFiles::add_text(const fs::path& path, std::string_view text, bool replace, std::string& error) {
  return add(path, replace, [&](const fs::path& temporary, std::string& e) { return write_text(temporary, path, text, e); },
             error);
}

bool OutputFiles::commit(std::string& error) {
  bool ok = true;
  std::error_code ec;
  for (const Staged& s : staged_) {
    if (ok && !move_into_place(s.temporary, s.path, s.replace, error)) ok = false;
    fs::remove(s.temporary, ec);
  }
  staged_.clear();
  return ok;
}

}  // namespace halveron::engine
