#pragma once
// Output files written whole or not at all: the content goes to a new file beside the target
// (a ScratchFile of files.h, the one way the engine and its front ends make one), which is then
// renamed into place. Without leave to replace, an existing file is never touched.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace halveron::engine {

// `write(temporary, error)` fills a new file (same directory and extension as `path`); it is
// then moved to `path`. False, with the reason in `error`, when `path` exists and `replace` is
// false, or when a step fails; the temporary file is removed in every case.
bool place_new_file(const std::filesystem::path& path, bool replace,
                    const std::function<bool(const std::filesystem::path& temporary, std::string& error)>& write,
                    std::string& error);

// The same with `text` as the content.
bool write_new_file(const std::filesystem::path& path, std::string_view text, bool replace, std::string& error);

// A destination of a command, checked before anything runs: false, with the reason naming the
// full path, when it is a directory, its folder does not exist or cannot be written in, or it
// is one of `inputs` (which no command ever writes over).
bool destination_allowed(const std::filesystem::path& path, const std::vector<std::string>& inputs,
                         std::string& error);

// The files one command writes, all of them or none: each is written to a new file beside its
// destination as soon as its content is known, and commit() moves them all into place once the
// command has succeeded. Without commit (a later output failed, the command failed) every one
// is removed, so a failing command leaves no output behind. Messages name the destinations,
// never the scratch files.
class OutputFiles {
 public:
  OutputFiles() = default;
  ~OutputFiles();
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;

  // `write(temporary, error)` fills the new file; `replace` as for place_new_file.
  bool add(const std::filesystem::path& path, bool replace,
           const std::function<bool(const std::filesystem::path& temporary, std::string& error)>& write,
           std::string& error);
  bool add_text(const std::filesystem::path& path, std::string_view text, bool replace, std::string& error);
  // Moves every file into place; false, with the reason, when one cannot be (those not yet
  // moved are removed).
  bool commit(std::string& error);

 private:
  struct Staged {
    std::filesystem::path temporary, path;
    bool replace;
  };
  std::vector<Staged> staged_;
};

}  // namespace halveron::engine
