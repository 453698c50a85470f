#pragma once
// The binary plot data files: the base run's profiles, and the profiles of every sensitivity
// run. Each record is framed like a sequential unformatted file of the usual compilers: a
// 4-byte little-endian byte count before and after the record. Integers are 32-bit two's
// complement and reals 32-bit IEEE, both little-endian.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "graphics/graphics_state.h"
#include "model/model_state.h"
#include "model/run.h"
#include "model/sensitivity_table.h"

namespace halveron::graphics {

// One plot data file, open for writing and for reading back from its start.
class PlotFile {
 public:
  PlotFile() = default;
  ~PlotFile() { close(); }
  PlotFile(const PlotFile&) = delete;
  PlotFile& operator=(const PlotFile&) = delete;

  bool create(const std::string& path);  // create or replace; false when that fails
  bool is_open() const { return file_ != nullptr; }
  bool close();                          // false when a write or the close failed
  const std::string& path() const { return path_; }
  bool failed() const { return failed_; }

  bool write_count(std::int32_t count);
  bool write_header(std::int32_t code_index, float value);
  bool write_distances(std::span<const float> km);  // the count N, then N reals
  bool write_reals(std::span<const float> values);
  bool flush();

  bool rewind();
  bool read_count(std::int32_t& count);
  bool read_header(std::int32_t& code_index, float& value);
  bool read_distances(std::int32_t& n, std::span<float> km);  // N must fit `km`
  bool read_reals(std::span<float> values);                   // exactly values.size() reals
  bool skip_record();

 private:
  bool write_record(const unsigned char* bytes, std::size_t size);
  bool read_record(unsigned char* bytes, std::size_t capacity, std::size_t& size);
  std::FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;
  bool writing_ = false;  // the last operation wrote: a read must reposition first
};

// The open plot data files of one execution, plots 1..nplot.
struct PlotFiles {
  std::string directory;  // where the files lie; empty for the current directory
  PlotFile base[kOverlayFiles];
  PlotFile sens[kOverlayFiles];
  PlotFile& base_file(int n) { return base[n - 1]; }
  PlotFile& sens_file(int n) { return sens[n - 1]; }
  std::string path_of(const std::string& name) const;
  bool close_all();  // false when any file failed
};

// The same records as bytes appended to `out`, for a writer that builds a file in memory.
void append_count_record(std::string& out, std::int32_t count);
void append_header_record(std::string& out, std::int32_t code_index, float value);
void append_distance_record(std::string& out, std::span<const float> km);  // the count N, then N reals
void append_reals_record(std::string& out, std::span<const float> values);

std::string base_plot_name(int n);  // "plotfile.pb" followed by the digit n
std::string sens_plot_name(int n);  // "plotfile.ps" followed by the digit n

// Value record r (1..40) of the run in `s` at points 1..n_junctions into out[0..N-1].
void plot_record(const model::ModelState& s, int r, std::span<float> out);

// What write_plot_records needs of the execution besides the model state.
struct GraphRun {
  bool sensflag = false;
  int nsenrun = 0;      // count record of the sensitivity plot file
  int code_index = 0;   // header of a sensitivity run: its set's code index
  float value = 0.0f;   //                               its set's value in its column
};

// Writes the run's profiles; the base run (sens_run 0) creates the files. A file that cannot
// be created or written: " ***** CANNOT WRITE FILE " and its path to the window, one error.
void write_plot_records(const model::ModelState& s, const GraphicsState& g, PlotFiles& files, const GraphRun& run,
           model::MessageSink* window, int& nerror);

// Reads the base plot file of plot `plotnum` into plot_npoints and plot_data. False when the
// file does not hold a complete base run.
bool read_base_plot(GraphicsState& g, PlotFiles& files);

// Reads the runs of parameter set `senscurv` into sens_curve (the first two runs of the set)
// and curve_value; `set_runs[s-1]` is the number of runs of set s. Uses plot_npoints of read_base_plot.
bool read_sensitivity_plot(GraphicsState& g, PlotFiles& files, std::span<const int> set_runs, int& nsenrun);

// The sensitivity table's view of the files: reads into plot_data like read_base_plot.
class PlotFileReadBack : public model::PlotReadBack {
 public:
  PlotFileReadBack(GraphicsState& g, PlotFiles& files) : g_(g), files_(files) {}
  bool read_base(int plot, std::span<const float>& dissolved_oxygen) override;
  bool read_count(int plot) override;
  bool read_run(int& code_index, float& value, std::span<const float>& dissolved_oxygen) override;

 private:
  GraphicsState& g_;
  PlotFiles& files_;
  int plot_ = 1;
};

}  // namespace halveron::graphics
