#pragma once
// A uniform test reach: the state as the run driver leaves it after the network card, and a
// steady headwater flow through constant geometry, so the computations can be driven directly.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "model/flows.h"
#include "model/model_state.h"
#include "model/run.h"
#include "records/record.h"

namespace halveron::model::test {

// The run's streams, in memory.
struct Streams {
  Report report;
  CollectingSink window;
  Run run;
  Streams() {
    report.open_in_memory();
    run.report = &report;
    run.window = &window;
    run.trace_path = "temp.txt";  // in the test's scratch directory
  }
};

// n_channels equal sections from river mile 0 up to `miles`, at 20 deg C, no sensitivity change.
inline std::unique_ptr<ModelState> uniform_reach(int n_channels, float miles) {
  auto s = std::make_unique<ModelState>();
  s->feet_per_mile = 5280.0f;
  s->rm_downstream = 0.0f;
  s->rm_upstream = miles;
  s->rm_fall_line = 0.0f;
  s->n_sections_in = n_channels;
  s->n_channels = n_channels;
  s->n_junctions = n_channels + 1;
  s->section_length = (s->rm_upstream - s->rm_downstream) / static_cast<float>(n_channels);
  s->section_length_ft = s->section_length * s->feet_per_mile;
  s->junction_mile[1] = s->rm_downstream;
  for (int j = 2; j <= s->n_junctions; ++j) s->junction_mile[j] = s->junction_mile[j - 1] + s->section_length;
  s->channel_mile[1] = s->section_length / 2 + s->rm_downstream;
  for (int i = 2; i <= s->n_channels; ++i) s->channel_mile[i] = s->channel_mile[i - 1] + s->section_length;
  for (int j = 1; j <= s->n_junctions; ++j) s->water_temp[j] = 20.0f;
  for (int k = 1; k <= 40; ++k) s->sens_factor[k] = k == 7 ? 0.0f : 1.0f;
  s->reaeration_option = 15;
  s->minimum_kl = 2.3f;
  s->compute_dosat = true;
  s->exponential_format = 0;
  return s;
}

// A headwater of q cfs that runs through the whole reach and leaves at the mouth, with every
// channel `depth` ft deep and `width` ft wide; geometry, volumes and travel times by compute_hydraulics.
inline void steady_flow(ModelState& s, Streams& io, float q, float depth, float width) {
  const int nj = s.n_junctions;
  for (int i = 1; i <= nj; ++i) {
    s.channel_flow[i] = -q;
    s.width_const_c[i] = width;
    s.depth_const_f[i] = depth;
  }
  s.point_inflow[nj] = q;
  s.point_outflow[1] = q;
  for (int j = 1; j <= nj; ++j) {
    s.junction_inflow[j] = s.point_inflow[j] + s.nonpoint_inflow[j];
    s.junction_outflow[j] = s.point_outflow[j] + s.nonpoint_outflow[j];
  }
  int nerror = 0;
  compute_hydraulics(s, io.run, nerror);
}

}  // namespace halveron::model::test

namespace halveron::model::test {

// Runs a test in a fresh directory of its own, so that the trace file "temp.txt" that the flow
// group writes into the current directory is not shared with tests running in parallel.
class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "halveron-hyd-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
      std::filesystem::current_path(path_);
    }
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// One card: a code in columns 1-4 and up to four F10 fields from column 11 on.
inline std::string card(const std::string& code, std::initializer_list<float> fields) {
  std::string line = records::fixed(code, 10);
  for (float f : fields) {
    char field[32];
    std::snprintf(field, sizeof field, "%10.4f", static_cast<double>(f));
    line += field;
  }
  return line + "\n";
}

// The deck lines that follow a group card, fed to the run.
struct Deck {
  records::StringLines lines;
  explicit Deck(Streams& io, std::string text) : lines(std::move(text)) { io.run.deck = &lines; }
};

}  // namespace halveron::model::test
