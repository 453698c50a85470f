// The measured-data file, from a file of arbitrary bytes, as the plot window reads it: the
// counts must stay within the arrays the renderer walks.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/measured_data.h"

namespace graphics = halveron::graphics;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* path = "fuzz.ovl";
  if (std::FILE* f = std::fopen(path, "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  if (std::FILE* f = std::fopen("fuzz.out", "wb")) std::fclose(f);  // the closed report of the run
  halveron::model::CollectingSink window;
  graphics::ObsSource source;
  source.overlay_file = path;
  source.window = &window;
  source.report_path = "fuzz.out";
  auto obs = std::make_unique<graphics::MeasuredData>();
  int nerror = 0;
  graphics::read_observations(*obs, source, nerror);
  const bool within = obs->n_stations >= 0 && obs->n_stations <= graphics::kMaxStations && obs->n_standards >= 0 &&
                      obs->n_standards <= graphics::kMaxStandards && obs->n_markers >= 0 &&
                      obs->n_markers <= graphics::kMaxMarkers && obs->n_boundaries >= 0 &&
                      obs->n_boundaries <= graphics::kMaxBoundaries;
  if (!within) {
    std::fprintf(stderr, "measured data beyond its arrays: %d stations, %d standards, %d markers, %d boundaries\n",
                 obs->n_stations, obs->n_standards, obs->n_markers, obs->n_boundaries);
    std::abort();
  }
  return 0;
}
