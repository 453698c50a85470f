// The desktop's settings file of a deck's analyses, from arbitrary bytes: a text it accepts
// is written back as the program would write it, and that text must read back to itself.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shell/analysis_settings.h"

namespace shell = halveron::shell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> errors;
  const auto settings = shell::AnalysisSettings::parse(text, "fuzz", errors);
  if (!settings) {
    if (errors.empty()) {
      std::fprintf(stderr, "refused without a reason\n");
      std::abort();
    }
    return 0;
  }
  const std::string written = settings->text();
  errors.clear();
  const auto again = shell::AnalysisSettings::parse(written, "fuzz", errors);
  if (!again || again->text() != written) {
    std::fprintf(stderr, "settings do not read back to themselves:\n%s", written.c_str());
    std::abort();
  }
  return 0;
}
