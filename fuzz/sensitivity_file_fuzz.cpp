// The sensitivity parameter file read both ways (the execute command's and the dialog's)
// from a file of arbitrary bytes, and written back as the dialog's OK writes it.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/units.h"
#include "engine/deck/sensitivity_parameters.h"

namespace engine = halveron::engine;

namespace {

// What the execute command relies on when it walks the runs.
void check_sets(const engine::SensitivitySets& p) {
  bool ok = p.sets.size() <= static_cast<std::size_t>(engine::kMaxSets);
  for (const engine::SensitivitySet& s : p.sets)
    ok = ok && s.runs() >= 0 && s.runs() <= engine::kValuesPerSet && s.code_index >= 1 && s.code_index <= 40;
  if (!ok) {
    std::fprintf(stderr, "parameter set out of range: %zu sets, %d runs\n", p.sets.size(), p.runs());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto codes = [] {
    auto g = std::make_unique<halveron::graphics::GraphicsState>();
    halveron::graphics::fill_unit_tables(*g);
    return g;
  }();
  const char* path = "fuzz.sen";
  if (std::FILE* f = std::fopen(path, "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  engine::SensitivitySets run;
  engine::read_parameter_file(run, path, codes.get());
  check_sets(run);

  engine::SensitivitySets dialog;
  engine::read_parameter_file(dialog, path, nullptr);
  const std::string text = engine::parameter_file_text(dialog, true);
  halveron::records::StringLines lines(text);
  engine::SensitivitySets again;
  engine::read_for_execution(again, lines, *codes);
  check_sets(again);
  for (const engine::SensitivitySet& s : dialog.sets) {
    (void)engine::shown_value(s.values[0]);
    float v;
    (void)engine::box_value(s.code, v);
  }
  return 0;
}
