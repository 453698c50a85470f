// The measured-data file read by the program's own reader, as plain lists for the Python layer.

#include <pybind11/pybind11.h>

#include <string>

#include "bindings.h"
#include "graphics/measured_data.h"
#include "model/run.h"
#include "text.h"

namespace halveron::python {

namespace {

// Lets the program's reader fill a MeasuredData from one file, then copies its tables into a dict
// of Python lists. The reader gets a Messages object as its window, which joins the lines it
// receives with newlines. If the reader counts errors, that joined text becomes the message of the
// DeckError raised; otherwise as_lists builds the result. The tables are read from index 1 up to
// their counts, so an empty table gives an empty list.
class Messages : public model::MessageSink {
 public:
  void line(std::string_view text) override { text_ += (text_.empty() ? "" : "\n") + std::string(text); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

py::list stations(const graphics::MeasuredData& obs) {
  py::list out;
  for (int k = 1; k <= obs.n_stations; ++k) {
    py::list values;
    for (int r = 1; r <= graphics::kPlotRecords; ++r) {
      // Absent records are skipped, so each tuple carries its record number: with only 2 and 5
      // present, the list holds two tuples, starting with 2 and 5.
      if (obs.meas_present(r, k) == 0) continue;
      values.append(py::make_tuple(r, obs.meas_min(r, k), obs.meas_mean(r, k), obs.meas_max(r, k)));
    }
    out.append(py::make_tuple(k, to_str(obs.station_label[k]), obs.station_km[k], values, obs.station_mile[k]));
  }
  return out;
}

py::dict as_lists(const graphics::MeasuredData& obs) {
  py::dict d;
  d["stations"] = stations(obs);
  py::list standards, markers, boundaries;
  for (int k = 1; k <= obs.n_standards; ++k) {
    standards.append(py::make_tuple(obs.std_record[k], obs.std_value[k], obs.std_km_upper[k], obs.std_km_lower[k]));
  }
  for (int k = 1; k <= obs.n_markers; ++k) markers.append(py::make_tuple(obs.marker_km[k], to_str(obs.marker_label[k])));
  for (int k = 1; k <= obs.n_boundaries; ++k) boundaries.append(obs.boundary_km[k]);
  d["standards"] = standards;
  d["markers"] = markers;
  d["boundaries"] = boundaries;
  return d;
}

// `path` is absolute (the Python layer makes it so); any problem raises with its messages.
py::dict read_measured_data(const std::string& path) {
  graphics::MeasuredData obs;
  Messages messages;
  graphics::ObsSource source;
  source.overlay_file = path;
  source.window = &messages;
  int nerror = 0;
  graphics::read_observations(obs, source, nerror);
  // Messages gathered while the error count stays at zero do not raise.
  if (nerror > 0) raise_deck_error(messages.text(), py::list());
  return as_lists(obs);
}

}  // namespace

void bind_measured_data(py::module_& m) { m.def("read_measured_data", &read_measured_data, py::arg("path")); }

}  // namespace halveron::python
