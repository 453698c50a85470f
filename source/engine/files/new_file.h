#pragma once
// Output files written whole or not at all: the content goes to a new file beside the target,
// which is then renamed into place. Without leave to replace, an existing file is never touched.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace halveron::engine {

// `write(temporary, error)` fills a new file (same directory and extension as `path`); it is
// then moved to `path`. False, with the reason in `error`, when `path` exists and `replace` is
// false, or when a step fails; the temporary file is removed in every case.
bool place_new_file(const std::filesystem::path& path, bool replace,
                    const std::function<bool(const std::filesystem::path& temporary, std::string& error)>& write,
                    std::string& error);

// The same with `text` as the content.
bool write_new_file(const std::filesystem::path& path, std::string_view text, bool replace, std::string& error);

}  // namespace halveron::engine
