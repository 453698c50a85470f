#pragma once
// The file-system operations of the shell: current directory, change directory, delete,
// rename, existence, absolute paths, and the atomic replacement of a small text file.
// Paths are UTF-8 with '/' separators.

#include <string>
#include <string_view>

namespace halveron::platform {

std::string current_directory();                   // absolute, without a trailing '/' (except "/")
bool change_directory(const std::string& path);
bool file_exists(const std::string& path);          // a file or directory of that name exists
bool delete_file(const std::string& path);          // false when it exists and cannot be removed
bool rename_file(const std::string& from, const std::string& to);  // `to` must not exist
std::string absolute_path(const std::string& path);  // against the current directory, cleaned
bool same_file(const std::string& a, const std::string& b);  // both name one existing file

// Writes `text` to a temporary file in the same directory and renames it over `path`, so a
// crash or a full disk never leaves a truncated file. False when any step fails.
bool replace_file(const std::string& path, std::string_view text);

// Creates an empty file at `path` when none exists; false when it cannot be created.
bool create_empty_file(const std::string& path);

}  // namespace halveron::platform
