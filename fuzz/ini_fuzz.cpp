// The INI file as start-up reads it, from a file of arbitrary bytes; then the file the
// program would write must, read at the next start-up, give the same preferences.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/deck/preferences.h"

namespace engine = halveron::engine;

namespace {

void put(const char* path, std::string_view bytes) {
  if (std::FILE* f = std::fopen(path, "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* path = "halveron.ini";
  put(path, std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string written = engine::ini_text(engine::read_preferences(path, false));
  put(path, written);
  const engine::Preferences again = engine::read_preferences(path, false);
  // Each line as a --set override of `halveron run`: accepted or refused with a reason.
  engine::Preferences overridden;
  halveron::records::StringLines lines(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string line, error; lines.next(line);) {
    if (!engine::apply_override(overridden, line, error) && error.empty()) {
      std::fprintf(stderr, "override refused without a reason: %s\n", line.c_str());
      std::abort();
    }
  }
  if (engine::ini_text(again) != written) {
    std::fprintf(stderr, "INI text does not read back to itself:\n%s---\n%s", written.c_str(),
                 engine::ini_text(again).c_str());
    std::abort();
  }
  return 0;
}
