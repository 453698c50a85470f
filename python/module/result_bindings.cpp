// A run's result for Python: the parts copied out when asked for, and the whole as a tuple of
// plain values so that results travel between processes (pickle, Dask).

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bindings.h"
#include "text.h"

namespace halveron::python {

namespace {

using engine::RunResult;

// Each line is decoded by to_str; bytes_list is the way back when a state is restored.
py::list str_list(const std::vector<std::string>& lines) {
  py::list out(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) out[i] = to_str(lines[i]);
  return out;
}

// Pairs of text and line number, the same shape that record_of unpacks from the state.
py::list messages_of(const RunResult& r) {
  py::list out(r.messages.size());
  for (std::size_t i = 0; i < r.messages.size(); ++i) out[i] = py::make_tuple(to_str(r.messages[i].text), r.messages[i].line);
  return out;
}

// Records 0..40 at junctions 1..points, record 0 being the distance in km, read-only.
py::object records_of(const RunRecord& rec) {
  // A result that arrived from another process hands out its one array each time, without a copy.
  if (!rec.records.is_none()) return rec.records;
  const RunResult& r = *rec.result;
  const auto n = static_cast<py::ssize_t>(r.profiles.points);
  // One row per record and one column per junction, so a run with 120 points gives an array of 41
  // by 120.
  py::array_t<float> out({static_cast<py::ssize_t>(engine::kRecords + 1), n});
  for (int k = 0; k <= engine::kRecords; ++k) {
    const auto& values = r.profiles.record[static_cast<std::size_t>(k)];
    // With no points there is no column 0, and mutable_data would throw for the index.
    if (n > 0) std::memcpy(out.mutable_data(k, 0), values.data(), sizeof(float) * static_cast<std::size_t>(n));
  }
  // Set only after the rows are filled, since mutable_data refuses an array that is read-only.
  out.attr("flags").attr("writeable") = false;
  return out;
}

// Copies the values into memory the array owns, so Python may change the array without touching
// the shared result.
py::array_t<float> floats(const std::vector<float>& values) {
  py::array_t<float> out(static_cast<py::ssize_t>(values.size()));
  if (!values.empty()) std::memcpy(out.mutable_data(), values.data(), sizeof(float) * values.size());
  return out;
}

py::object minimum_do_of(const RunResult& r) {
  // Junctions count from 1, so junction 0 means that no minimum was found; a failed run gives None
  // as well.
  if (!r.ok || r.minimum_do.junction == 0) return py::none();
  return py::make_tuple(r.minimum_do.value, r.minimum_do.junction, r.minimum_do.mile);
}

py::tuple modelled_of(const RunResult& r) {
  py::tuple out(r.modelled.size());
  for (std::size_t k = 0; k < r.modelled.size(); ++k) out[k] = py::bool_(r.modelled[k]);
  return out;
}

std::vector<std::string> bytes_list(const py::list& items) {
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const py::handle item : items) out.push_back(to_bytes(item));
  return out;
}

// The array type in the signature converts other number types to float and guarantees contiguous
// storage, which is what lets the data be read as one run of a.size() values.
std::vector<float> float_vector(const py::array_t<float, py::array::c_style | py::array::forcecast>& a) {
  return {a.data(), a.data() + a.size()};
}

// Writes the eleven values that record_of reads back by index; a change in number or order must be
// made in both functions.
py::tuple state_of(const RunRecord& rec) {
  const RunResult& r = *rec.result;
  return py::make_tuple(r.ok, r.errors, str_list(r.window_lines), messages_of(r), to_str(r.title), to_str(r.cons_code),
                        rec.has_report ? py::object(to_str(r.report)) : py::object(py::none()), modelled_of(r),
                        py::make_tuple(r.minimum_do.value, r.minimum_do.junction, r.minimum_do.mile),
                        floats(r.profiles.mile), records_of(rec));
}

RunRecord record_of(const py::tuple& t) {
  // The indexes below run from 0 to 10, so any other length is refused before the first is read.
  if (t.size() != 11) throw std::runtime_error("not the state of a run result");
  auto r = std::make_shared<RunResult>();
  r->ok = t[0].cast<bool>();
  r->errors = t[1].cast<int>();
  r->window_lines = bytes_list(t[2]);
  for (const py::handle m : t[3].cast<py::list>()) {
    const auto pair = m.cast<py::tuple>();
    r->messages.push_back({to_bytes(pair[0]), pair[1].cast<int>()});
  }
  r->title = to_bytes(t[4]);
  r->cons_code = to_bytes(t[5]);
  const bool has_report = !t[6].is_none();
  if (has_report) r->report = to_bytes(t[6]);
  const auto modelled = t[7].cast<py::tuple>();
  // Stops at the shorter of the two, so a tuple of another length cannot write past the result's
  // own flags; flags without a partner keep their initial value.
  for (std::size_t k = 0; k < r->modelled.size() && k < modelled.size(); ++k) r->modelled[k] = modelled[k].cast<bool>();
  const auto minimum = t[8].cast<py::tuple>();
  r->minimum_do = {minimum[0].cast<float>(), minimum[1].cast<int>(), minimum[2].cast<float>()};
  r->profiles.mile = float_vector(t[9].cast<py::array_t<float, py::array::c_style | py::array::forcecast>>());
  // The number of points is not carried in the state but taken from the number of distances, and
  // the records are then checked against it.
  r->profiles.points = static_cast<int>(r->profiles.mile.size());
  // An array that is already float32 in row order is used as it is; other arrays are converted,
  // which makes a copy.
  auto records = t[10].cast<py::array_t<float, py::array::c_style | py::array::forcecast>>();
  const auto points = static_cast<py::ssize_t>(r->profiles.points);
  // The points property and the records array must agree on the number of columns, so a wrong
  // shape is refused here.
  if (records.ndim() != 2 || records.shape(0) != engine::kRecords + 1 || records.shape(1) != points) {
    throw std::runtime_error("not the state of a run result");
  }
  // Makes the array read-only again, as records_of does for a result made in this process.
  records.attr("flags").attr("writeable") = false;
  // The records stay in this array and the engine's profiles.record is not filled, so code that
  // needs them must go through records_of.
  return RunRecord{std::move(r), has_report, std::move(records)};
}

}  // namespace

void bind_results(py::module_& m) {
  // Lists and arrays are built anew at each access, so a caller that loops over a property should
  // fetch it once. The records of an arrived result are the exception.
  py::class_<RunRecord>(m, "RunRecord", "The engine's result of one run.")
      .def_property_readonly("ok", [](const RunRecord& r) { return r.result->ok; })
      .def_property_readonly("errors", [](const RunRecord& r) { return r.result->errors; })
      .def_property_readonly("window_lines", [](const RunRecord& r) { return str_list(r.result->window_lines); })
      .def_property_readonly("messages", [](const RunRecord& r) { return messages_of(*r.result); })
      .def_property_readonly("title", [](const RunRecord& r) { return to_str(r.result->title); })
      .def_property_readonly("cons_code", [](const RunRecord& r) { return to_str(r.result->cons_code); })
      .def_property_readonly("report",
                             [](const RunRecord& r) {
                               return r.has_report ? py::object(to_str(r.result->report)) : py::object(py::none());
                             })
      .def_property_readonly("modelled", [](const RunRecord& r) { return modelled_of(*r.result); })
      .def_property_readonly("minimum_do", [](const RunRecord& r) { return minimum_do_of(*r.result); })
      .def_property_readonly("points", [](const RunRecord& r) { return r.result->profiles.points; })
      .def_property_readonly("mile", [](const RunRecord& r) { return floats(r.result->profiles.mile); })
      .def_property_readonly("records", &records_of)
      .def(py::pickle(&state_of, &record_of));
}

}  // namespace halveron::python
