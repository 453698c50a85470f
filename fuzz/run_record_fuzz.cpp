// The run record, from arbitrary bytes, as `halveron replay` reads it: a text it takes is one
// it writes back unchanged, and reading its own text gives the same record.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/record/run_record.h"

namespace engine = halveron::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::RunRecord record;
  std::string error;
  if (!engine::read_run_record(text, record, error)) {
    if (error.empty()) {
      std::fprintf(stderr, "run record: refused without a reason\n");
      std::abort();
    }
    return 0;
  }
  const std::string written = engine::run_record_text(record);
  engine::RunRecord again;
  if (!engine::read_run_record(written, again, error) || engine::run_record_text(again) != written) {
    std::fprintf(stderr, "run record: its own text does not read back the same: %s\n", error.c_str());
    std::abort();
  }
  return 0;
}
