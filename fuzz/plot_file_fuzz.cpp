// The plot data file readers on files as they lie on disk: the bytes of a base plot file
// and of a sensitivity plot file, read back as the plot window and the sensitivity table do.
//
// Input: one byte, the number of parameter sets; one byte per set, its number of runs; two
// bytes, the length of the base file; then the base file and the sensitivity file.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "graphics/plot_files.h"
#include "graphics/units.h"

namespace graphics = halveron::graphics;
namespace model = halveron::model;

namespace {

// The file is created empty by the plot file itself, then filled behind its back, as a kept
// file would be found; nothing has been written through it, so its reads see these bytes.
bool place(graphics::PlotFile& file, const std::string& path, const std::uint8_t* data, std::size_t size) {
  if (!file.create(path)) return false;
  std::FILE* raw = std::fopen(path.c_str(), "r+b");
  if (raw == nullptr) return false;
  std::fwrite(data, 1, size, raw);
  std::fclose(raw);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto g = [] {
    auto state = std::make_unique<graphics::GraphicsState>();
    graphics::fill_unit_tables(*state);
    return state;
  }();
  if (size < 1) return 0;
  std::size_t at = 0;
  const int nparset = data[at++] % 22;
  std::vector<int> parncol, parindx;
  for (int k = 0; k < nparset && at < size; ++k) {
    parncol.push_back(data[at++] % 9);
    parindx.push_back(1 + k % 40);
  }
  if (static_cast<int>(parncol.size()) != nparset || at + 2 > size) return 0;
  std::size_t base_size = static_cast<std::size_t>(data[at]) | static_cast<std::size_t>(data[at + 1]) << 8;
  at += 2;
  if (base_size > size - at) base_size = size - at;

  graphics::PlotFiles files;
  if (!place(files.base_file(1), graphics::base_plot_name(1), data + at, base_size)) return 0;
  if (!place(files.sens_file(1), graphics::sens_plot_name(1), data + at + base_size, size - at - base_size)) return 0;

  g->plotnum = 1;
  if (graphics::read_base_plot(*g, files)) {
    for (int set = 1; set <= nparset; ++set) {
      g->senscurv = set;
      int nsenrun = 0;
      if (!graphics::read_sensitivity_plot(*g, files, parncol, nsenrun)) break;
    }
  }

  std::vector<model::TableSet> sets;
  for (int k = 0; k < nparset; ++k) sets.push_back({parncol[static_cast<std::size_t>(k)], parindx[static_cast<std::size_t>(k)]});
  graphics::PlotFileReadBack plots(*g, files);
  model::Report table;
  table.open_in_memory();
  model::CollectingSink window;
  int nerror = 0;
  const std::vector<std::string> descriptions(g->sensdesc.data(), g->sensdesc.data() + graphics::kSensCodes);
  model::write_sensitivity_table(1, plots, sets, descriptions, g->plot_title, table, &window, nerror);
  files.close_all();
  return 0;
}
