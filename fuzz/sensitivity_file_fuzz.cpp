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
void check_sets(const engine::ParameterSet& p) {
  int runs = 0;
  bool ok = p.nparset >= 0 && p.nparset <= engine::kMaxSets;
  for (int k = 1; ok && k <= p.nparset; ++k) {
    ok = p.parncol[k] >= 0 && p.parncol[k] <= engine::kValuesPerSet && p.parindx[k] >= 1 && p.parindx[k] <= 40;
    runs += p.parncol[k];
  }
  if (!ok || runs != p.nsenrun) {
    std::fprintf(stderr, "parameter set out of range: %d sets, %d runs counted, %d summed\n", p.nparset, p.nsenrun, runs);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto codes = [] {
    auto g = std::make_unique<halveron::graphics::GraphicsState>();
    halveron::graphics::UNITS(*g);
    return g;
  }();
  const char* path = "fuzz.sen";
  if (std::FILE* f = std::fopen(path, "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  engine::ParameterSet run;
  engine::read_parameter_file(run, path, codes.get());
  check_sets(run);

  engine::ParameterSet dialog;
  engine::read_parameter_file(dialog, path, nullptr);
  const std::string text = engine::parameter_file_text(dialog, true);
  halveron::records::StringLines lines(text);
  engine::ParameterSet again;
  engine::read_for_execution(again, lines, *codes);
  check_sets(again);
  for (int k = 1; k <= dialog.nparset; ++k) {
    (void)engine::shown_value(dialog.parval(k, 1));
    float v;
    (void)engine::box_value(dialog.parcode[k], v);
  }
  return 0;
}
