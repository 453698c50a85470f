#pragma once
// The file operations of the engine and its front ends, on std::filesystem and POSIX calls:
// absolute paths, the regular-file test, whether two names are one file, the atomic
// replacement of a file, and scratch files with unique names created exclusively. Nothing here
// reads or changes the current directory: a relative path is taken in a folder the caller names.
//
// engine/files: the files the engine and its front ends name and write. The file operations
// (this header), output files replaced whole (new_file.h), the names derived from a deck's path
// (file_names.h), the small text forms of tables (csv_text.h). In: explicit paths; out: files
// in place or left as they were.

#include <cstdio>
#include <string>
#include <string_view>

namespace halveron::engine {

// `path` cleaned, a relative one taken in `base` (the front end's current directory, absolute);
// empty when `path` is relative and `base` is not absolute. No trailing '/' except for "/".
std::string absolute_path(const std::string& path, const std::string& base);
bool is_regular_file(const std::string& path);
// The whole of a regular file (never a directory, pipe or device); false when it cannot be read.
bool read_whole_file(const std::string& path, std::string& text);
bool file_exists(const std::string& path);           // a file or directory of that name exists
bool same_file(const std::string& a, const std::string& b);  // both name one existing file
// The folder of `path` ("/" for a file in the root), or `path` itself without a trailing '/'.
std::string folder_of(const std::string& path);
std::string joined(const std::string& folder, const std::string& name);

bool delete_file(const std::string& path);  // false when it exists and cannot be removed
bool rename_file(const std::string& from, const std::string& to);  // replaces `to`

// A file created with a unique name "<prefix>XXXXXX<suffix>" in `folder` (O_EXCL, so it never
// replaces a file of anyone's). It is either committed (closed and renamed to its final name)
// or discarded (closed and removed); the destructor discards an uncommitted file.
class ScratchFile {
 public:
  ScratchFile() = default;
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  bool create(const std::string& folder, const std::string& prefix, const std::string& suffix);
  std::FILE* file() const { return file_; }
  const std::string& path() const { return path_; }
  bool write(std::string_view bytes);  // false once any write failed
  bool failed() const { return failed_; }
  // Flushes, closes and renames over `final_path`; false (and the scratch file removed) when a
  // write, the close or the rename failed.
  bool commit(const std::string& final_path);
  void discard();
  // Flushes and closes the file and hands over its name: the caller then owns the file (a
  // writer that opens files by name fills it). Empty when a write or the close failed (the file
  // is then removed).
  std::string release();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;
};

// Writes `text` to a scratch file beside `path` and renames it over `path`, so a crash or a
// full disk never leaves a truncated file. False when any step fails; the old file then stays.
// The same as write_new_file (new_file.h) with leave to replace.
bool replace_file(const std::string& path, std::string_view text);

// Creates an empty file at `path` when none exists; false when it cannot be created.
bool create_empty_file(const std::string& path);

}  // namespace halveron::engine
