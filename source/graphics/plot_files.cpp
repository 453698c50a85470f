/*
 * Stores the plotted profiles in binary files and reads them back into a GraphicsState. A record
 * is framed by its byte length before and after it, with numbers least byte first. A base run
 * creates the base file (distances, then forty value records) and, if sensitivity runs follow, a
 * second file starting with their count; each later run appends a header and forty records there.
 * Readers must follow the same order, since no record carries its number. The base profile must be
 * read first, as its point count fixes the length expected of the sensitivity records.
 */
#include "graphics/plot_files.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "graphics/plot_records.h"
#include "records/record.h"

namespace halveron::graphics {

namespace {

using records::layout;

// Room for the longest record, the distances: a count and 3000 reals, 12004 bytes.
constexpr std::size_t kMaxRecordBytes = 4 * (kPlotPoints + 1);

// Shifting the bytes out one by one gives the same file on any machine: 258 is stored as 2, 1, 0,
// 0.
void put_u32(unsigned char* at, std::uint32_t v) {
  at[0] = static_cast<unsigned char>(v);
  at[1] = static_cast<unsigned char>(v >> 8);
  at[2] = static_cast<unsigned char>(v >> 16);
  at[3] = static_cast<unsigned char>(v >> 24);
}

std::uint32_t get_u32(const unsigned char* at) {
  // The cast comes before the shift because a byte would otherwise become a signed int, and a high
  // byte shifted by 24 could run into its sign.
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Copies bit patterns, so NaN and negative zero come back as they were. The caller provides 4
// bytes per value at the target.
void put_reals(unsigned char* at, std::span<const float> values) {
  for (float v : values) {
    put_u32(at, std::bit_cast<std::uint32_t>(v));
    at += 4;
  }
}

void get_reals(const unsigned char* at, std::span<float> values) {
  for (float& v : values) {
    v = std::bit_cast<float>(get_u32(at));
    at += 4;
  }
}

}  // namespace

// ---- one file ----

bool PlotFile::create(const std::string& path) {
  close();
  path_ = path;
  // Cleared after close, so that a failure in closing the previous file does not count against the
  // new one.
  failed_ = false;
  writing_ = true;
  // Truncates an existing file and opens it for both directions, which lets rewind turn to reading
  // without opening it again.
  file_ = std::fopen(path.c_str(), "w+b");
  return file_ != nullptr;
}

bool PlotFile::close() {
  if (file_ != nullptr) {
    // Closing writes out what is still buffered, so a failure here means lost data. The flag stays
    // set, and a second close still reports it.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
  }
  return !failed_;
}

bool PlotFile::write_record(const unsigned char* bytes, std::size_t size) {
  // A failure is final until the next create: a record may have been written in part, and one
  // appended after it could not be found by its length.
  if (file_ == nullptr || failed_) return false;
  if (!writing_) {
    // Switching from reading to writing needs a positioning call; writes always append.
    std::fseek(file_, 0, SEEK_END);
    writing_ = true;
  }
  unsigned char length[4];
  put_u32(length, static_cast<std::uint32_t>(size));
  // A count record of 4 bytes thus takes 12 bytes in the file, and a run header of 8 takes 16.
  if (std::fwrite(length, 1, 4, file_) != 4 || std::fwrite(bytes, 1, size, file_) != size ||
      std::fwrite(length, 1, 4, file_) != 4) {
    failed_ = true;
  }
  return !failed_;
}

bool PlotFile::write_count(std::int32_t count) {
  unsigned char bytes[4];
  put_u32(bytes, static_cast<std::uint32_t>(count));
  return write_record(bytes, 4);
}

bool PlotFile::write_header(std::int32_t code_index, float value) {
  unsigned char bytes[8];
  put_u32(bytes, static_cast<std::uint32_t>(code_index));
  put_u32(bytes + 4, std::bit_cast<std::uint32_t>(value));
  return write_record(bytes, 8);
}

bool PlotFile::write_distances(std::span<const float> km) {
  // Tested before the copy, because the buffer below has a fixed size.
  if (km.size() > kPlotPoints) return false;
  std::array<unsigned char, kMaxRecordBytes> bytes;
  put_u32(bytes.data(), static_cast<std::uint32_t>(km.size()));
  put_reals(bytes.data() + 4, km);
  // For 100 points the record is 4 + 400 = 404 bytes long; read_distances checks this relation.
  return write_record(bytes.data(), 4 + 4 * km.size());
}

bool PlotFile::write_reals(std::span<const float> values) {
  if (values.size() > kPlotPoints) return false;
  std::array<unsigned char, kMaxRecordBytes> bytes;
  put_reals(bytes.data(), values);
  return write_record(bytes.data(), 4 * values.size());
}

bool PlotFile::flush() {
  if (file_ == nullptr) return false;
  // Writes are buffered, so an error may show only here, when the bytes go out.
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) failed_ = true;
  return !failed_;
}

bool PlotFile::rewind() {
  if (file_ == nullptr) return false;
  // Pending writes must reach the file before the direction changes. Clearing writing_ afterwards
  // is what allows read_record and skip_record to work.
  if (writing_ && !flush()) return false;
  writing_ = false;
  return std::fseek(file_, 0, SEEK_SET) == 0;
}

bool PlotFile::read_record(unsigned char* bytes, std::size_t capacity, std::size_t& size) {
  // Reading right after a write is refused; rewind has to come first.
  if (file_ == nullptr || writing_) return false;
  unsigned char length[4];
  if (std::fread(length, 1, 4, file_) != 4) return false;
  size = get_u32(length);
  // The length comes from the file, so it is held against the buffer's capacity before anything is
  // read into it.
  if (size > capacity || std::fread(bytes, 1, size, file_) != size) return false;
  unsigned char trailer[4];
  // The length after the record must repeat the one before it; a difference means a cut file or a
  // position that is not at a record's start.
  return std::fread(trailer, 1, 4, file_) == 4 && get_u32(trailer) == size;
}

bool PlotFile::read_count(std::int32_t& count) {
  unsigned char bytes[4];
  std::size_t size = 0;
  // read_record also accepts a record shorter than the buffer, so the exact size is tested here.
  if (!read_record(bytes, 4, size) || size != 4) return false;
  count = static_cast<std::int32_t>(get_u32(bytes));
  return true;
}

bool PlotFile::read_header(std::int32_t& code_index, float& value) {
  unsigned char bytes[8];
  std::size_t size = 0;
  if (!read_record(bytes, 8, size) || size != 8) return false;
  code_index = static_cast<std::int32_t>(get_u32(bytes));
  value = std::bit_cast<float>(get_u32(bytes + 4));
  return true;
}

bool PlotFile::read_distances(std::int32_t& n, std::span<float> km) {
  std::array<unsigned char, kMaxRecordBytes> bytes;
  std::size_t size = 0;
  if (!read_record(bytes.data(), bytes.size(), size) || size < 4) return false;
  const auto count = static_cast<std::int32_t>(get_u32(bytes.data()));
  // The count must not be negative, must fit the caller's span and must agree with the record's
  // length. n and km are changed only after that.
  if (count < 0 || static_cast<std::size_t>(count) > km.size() || size != 4 + 4 * static_cast<std::size_t>(count)) {
    return false;
  }
  n = count;
  get_reals(bytes.data() + 4, km.first(static_cast<std::size_t>(count)));
  return true;
}

bool PlotFile::read_reals(std::span<float> values) {
  std::array<unsigned char, kMaxRecordBytes> bytes;
  std::size_t size = 0;
  // The caller states the number of values by the length of its span, and a record of another
  // length is refused, not cut or padded.
  if (!read_record(bytes.data(), bytes.size(), size) || size != 4 * values.size()) return false;
  get_reals(bytes.data(), values);
  return true;
}

bool PlotFile::skip_record() {
  if (file_ == nullptr || writing_) return false;
  unsigned char length[4];
  if (std::fread(length, 1, 4, file_) != 4) return false;
  const std::uint32_t size = get_u32(length);
  // A seek beyond the end of a file can succeed, so a file cut short is noticed by the read of the
  // trailing length.
  if (std::fseek(file_, static_cast<long>(size), SEEK_CUR) != 0) return false;
  unsigned char trailer[4];
  return std::fread(trailer, 1, 4, file_) == 4 && get_u32(trailer) == size;
}

// ---- records in memory ----

namespace {

// Builds the same frame as PlotFile::write_record, but in memory; a change to one must be made to
// the other, or the two forms no longer match.
void append_framed(std::string& out, const unsigned char* bytes, std::size_t size) {
  unsigned char length[4];
  put_u32(length, static_cast<std::uint32_t>(size));
  out.append(reinterpret_cast<const char*>(length), 4);
  out.append(reinterpret_cast<const char*>(bytes), size);
  out.append(reinterpret_cast<const char*>(length), 4);
}

}  // namespace

void append_count_record(std::string& out, std::int32_t count) {
  unsigned char bytes[4];
  put_u32(bytes, static_cast<std::uint32_t>(count));
  append_framed(out, bytes, 4);
}

void append_header_record(std::string& out, std::int32_t code_index, float value) {
  unsigned char bytes[8];
  put_u32(bytes, static_cast<std::uint32_t>(code_index));
  put_u32(bytes + 4, std::bit_cast<std::uint32_t>(value));
  append_framed(out, bytes, 8);
}

void append_distance_record(std::string& out, std::span<const float> km) {
  // Sized by the data, without the limit of the file writers; PlotFile's readers refuse a record
  // of more than 3000 points.
  std::vector<unsigned char> bytes(4 + 4 * km.size());
  put_u32(bytes.data(), static_cast<std::uint32_t>(km.size()));
  put_reals(bytes.data() + 4, km);
  append_framed(out, bytes.data(), bytes.size());
}

void append_reals_record(std::string& out, std::span<const float> values) {
  std::vector<unsigned char> bytes(4 * values.size());
  put_reals(bytes.data(), values);
  append_framed(out, bytes.data(), bytes.size());
}

// ---- the set of files ----

std::string PlotFiles::path_of(const std::string& name) const {
  if (directory.empty()) return name;
  // Avoids a doubled slash: "out/" and "out" both give "out/plotfile.pb1".
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

bool PlotFiles::close_all() {
  bool ok = true;
  // close stands before ok in the test, so the remaining files are still closed after one has
  // failed.
  for (auto& f : base) ok = f.close() && ok;
  for (auto& f : sens) ok = f.close() && ok;
  return ok;
}

// Keeps the last part of the name to one digit: plot 1 ends in "pb1", plot 10 in "pb0".
std::string base_plot_name(int n) { return "plotfile.pb" + std::to_string(n % 10); }
std::string sens_plot_name(int n) { return "plotfile.ps" + std::to_string(n % 10); }

// ---- the records ----

void plot_record(const model::ModelState& s, int r, std::span<float> out) {
  // A record number outside 0..40 is moved to the nearest end. The length of out sets how many
  // points are filled, so it must not exceed the model's arrays.
  const PlotRecordRow& row = plot_record_row(std::clamp(r, 0, kPlotRecords));
  for (std::size_t k = 0; k < out.size(); ++k) {
    const int i = static_cast<int>(k) + 1;
    switch (row.source) {
      case RecordSource::zeros: out[k] = 0.0f; break;
      case RecordSource::array: out[k] = (s.*row.array)[i]; break;
      case RecordSource::negated: out[k] = -(s.*row.array)[i]; break;
      case RecordSource::nbod_plus_no3: out[k] = s.pred_nbod[i] + s.pred_no3[i]; break;
    }
  }
}

namespace {

bool write_value_records(const model::ModelState& s, PlotFile& file) {
  std::array<float, model::kCapacity> buffer;
  // The junction count is held to the buffer's size, and a negative count gives empty records.
  const auto n = static_cast<std::size_t>(std::clamp(s.n_junctions, 0, model::kCapacity));
  const std::span<float> values(buffer.data(), n);
  // The order is the only thing that identifies a record when it is read back, so the readers run
  // over the same 1..40.
  for (int r = 1; r <= kPlotRecords; ++r) {
    plot_record(s, r, values);
    if (!file.write_reals(values)) return false;
  }
  return true;
}

bool begin_base_file(const model::ModelState& s, PlotFile& file, const std::string& path) {
  if (!file.create(path)) return false;
  std::array<float, model::kCapacity> km;
  const int n = std::clamp(s.n_junctions, 0, model::kCapacity);
  for (int i = 1; i <= n; ++i) km[static_cast<std::size_t>(i - 1)] = s.junction_mile[i] * 1.609f;
  return file.write_distances(std::span<const float>(km.data(), static_cast<std::size_t>(n)));
}

}  // namespace

// Handles one run per call. The base run must come first, because it creates the sensitivity file
// that later runs append to; without it write_header fails on a file that is not open and the run
// is reported as not written.
void write_plot_records(const model::ModelState& s, const GraphicsState& g, PlotFiles& files, const GraphRun& run,
           model::MessageSink* window, int& nerror) {
  const bool base_run = s.sens_run == 0;
  for (int n = 1; n <= g.nplot; ++n) {
    PlotFile& target = base_run ? files.base_file(n) : files.sens_file(n);
    const std::string path = base_run ? files.path_of(base_plot_name(n)) : target.path();
    bool ok = base_run ? begin_base_file(s, target, path) : target.write_header(run.code_index, run.value);
    // Flushed after each run, so a full disk is reported for the run that met it.
    ok = ok && write_value_records(s, target) && target.flush();
    // Ends the whole call: plots after the failed one are not written.
    if (!ok) return model::cannot_write(window, path, nerror);
    if (base_run && run.sensflag) {
      PlotFile& sens = files.sens_file(n);
      const std::string sens_path = files.path_of(sens_plot_name(n));
      // The number of runs goes in front of them, so it must be known before the first sensitivity
      // run starts.
      if (!sens.create(sens_path) || !sens.write_count(run.nsenrun) || !sens.flush()) {
        return model::cannot_write(window, sens_path, nerror);
      }
    }
    if (base_run && window != nullptr) {
      std::string text = records::write_internal(
          layout("(5X,'..... GRAPHICS DATA FOR PLOT',I2,' WRITTEN TO UNIT',I3)"), {n, 10 + n}, 80);
      window->line(records::trimmed(text));
    }
  }
}

// ---- reading back ----

namespace {

bool read_base_run(GraphicsState& g, PlotFile& file) {
  std::int32_t n = 0;
  // The points of one record lie next to each other in GraphicsState, so the address of point 1
  // serves as the start of a span over them.
  if (!file.rewind() || !file.read_distances(n, std::span<float>(&g.plot_data(0, 1), kPlotPoints))) return false;
  // Set before the value records are read, so on a later failure the new count and the records
  // read so far stay in g.
  g.plot_npoints = n;
  const auto count = static_cast<std::size_t>(n);
  for (int r = 1; r <= kPlotRecords; ++r) {
    if (!file.read_reals(std::span<float>(&g.plot_data(r, 1), count))) return false;
  }
  return true;
}

bool skip_run_records(PlotFile& file) {
  for (int r = 1; r <= kPlotRecords; ++r) {
    if (!file.skip_record()) return false;
  }
  return true;
}

// Rates of 0 or below at the first point of a sensitivity curve take the second point's value.
void repair_first_point(GraphicsState& g, int c) {
  // Records 1 to 20 and record 31 keep a first value of 0 or below. The second point's value is
  // taken as it is, even if it is not positive either.
  for (int r = 21; r <= kPlotRecords; ++r) {
    if (r == 31) continue;
    if (g.sens_curve(r, 1, c) <= 0.0f) g.sens_curve(r, 1, c) = g.sens_curve(r, 2, c);
  }
}

}  // namespace

bool read_base_plot(GraphicsState& g, PlotFiles& files) { return read_base_run(g, files.base_file(g.plotnum)); }

bool read_sensitivity_plot(GraphicsState& g, PlotFiles& files, std::span<const int> set_runs, int& nsenrun) {
  PlotFile& file = files.sens_file(g.plotnum);
  std::int32_t count = 0;
  if (!file.rewind() || !file.read_count(count)) return false;
  nsenrun = count;
  // Taken from the base profile, so read_base_plot must have run before; with another count
  // read_reals refuses the records.
  const auto n = static_cast<std::size_t>(std::clamp(g.plot_npoints, 0, kPlotPoints));
  const int sets = std::min(g.senscurv, static_cast<int>(set_runs.size()));
  // The file can only be walked from its start, so the sets before the wanted one are read too and
  // then overwritten. With runs {2, 3} and senscurv 2, the curves end up with the third and fourth
  // runs of the file, and the fifth is stepped over. A last set of one run leaves curve 2 as an
  // earlier set filled it.
  for (int s = 1; s <= sets; ++s) {
    const int runs = set_runs[static_cast<std::size_t>(s - 1)];
    for (int c = 1; c <= runs; ++c) {
      std::int32_t code_index = 0;
      float value = 0.0f;
      if (!file.read_header(code_index, value)) return false;
      // curve_value has room for 8 runs; the values of further ones are dropped.
      if (c <= kRunsPerSet) g.curve_value[c] = value;
      // Only the first two runs of a set are drawn; the others are stepped over.
      if (c > kCurves) {
        if (!skip_run_records(file)) return false;
        continue;
      }
      for (int r = 1; r <= kPlotRecords; ++r) {
        if (!file.read_reals(std::span<float>(&g.sens_curve(r, 1, c), n))) return false;
      }
    }
  }
  for (int c = 1; c <= kCurves; ++c) repair_first_point(g, c);
  return true;
}

bool PlotFileReadBack::read_base(int plot, std::span<const float>& dissolved_oxygen) {
  // Remembered for read_run, which is not told the plot.
  plot_ = plot;
  if (!read_base_run(g_, files_.base_file(plot))) return false;
  // A view into g_, not a copy: the next read_run puts its own values in the same place, so the
  // caller must use or copy these first.
  dissolved_oxygen =
      std::span<const float>(&g_.plot_data(record::dissolved_oxygen, 1), static_cast<std::size_t>(g_.plot_npoints));
  return true;
}

bool PlotFileReadBack::read_count(int plot) {
  plot_ = plot;
  std::int32_t count = 0;
  PlotFile& file = files_.sens_file(plot);
  // The count is read only to check it and to leave the file at the first run's header, where
  // read_run goes on.
  return file.rewind() && file.read_count(count);
}

bool PlotFileReadBack::read_run(int& code_index, float& value, std::span<const float>& dissolved_oxygen) {
  PlotFile& file = files_.sens_file(plot_);
  std::int32_t index = 0;
  if (!file.read_header(index, value)) return false;
  code_index = index;
  // The count of the last read_base, which must therefore come before the runs.
  const auto n = static_cast<std::size_t>(g_.plot_npoints);
  // The forty records are all read, though only one is returned, because the next run's header
  // lies behind them.
  for (int r = 1; r <= kPlotRecords; ++r) {
    if (!file.read_reals(std::span<float>(&g_.plot_data(r, 1), n))) return false;
  }
  dissolved_oxygen = std::span<const float>(&g_.plot_data(record::dissolved_oxygen, 1), n);
  return true;
}

}  // namespace halveron::graphics
