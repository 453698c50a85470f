// A run's result for Python: the parts copied out when asked for, and the whole as a tuple of
// plain values so that results travel between processes (pickle, Dask).

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bindings.h"
#include "text.h"

namespace halveron::python {

namespace {

using engine::RunResult;

// Copies parts of an engine result into Python values, and rebuilds a result from the tuple that
// pickling makes of it. The getters bound in bind_results read the shared RunResult behind a
// RunRecord, while state_of and record_of are the two halves of the pickle and must agree on the
// position of every item. A full result travels with the whole record array; a lean one, already
// cut down by trim, carries only its kept rows and their numbers. Text passes through to_str on
// the way out and to_bytes on the way back, so its bytes survive the trip.
py::list str_list(const std::vector<std::string>& lines) {
  py::list out(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) out[i] = to_str(lines[i]);
  return out;
}

py::list messages_of(const RunResult& r) {
  py::list out(r.messages.size());
  for (std::size_t i = 0; i < r.messages.size(); ++i) out[i] = py::make_tuple(to_str(r.messages[i].text), r.messages[i].line);
  return out;
}

// Records 0..40 at junctions 1..points, record 0 being the distance in km, read-only; a
// record that was not kept is NaN throughout.
py::object records_of(const RunRecord& rec) {
  // A full result restored by record_of holds its array here while its profiles have no records,
  // so this must come before any look at the profiles. Otherwise a new array is built at each
  // call.
  if (!rec.records.is_none()) return rec.records;
  const RunResult& r = *rec.result;
  const auto n = static_cast<py::ssize_t>(r.profiles.points);
  py::array_t<float> out({static_cast<py::ssize_t>(engine::kRecords + 1), n});
  for (int k = 0; k <= engine::kRecords && n > 0; ++k) {
    const auto& values = r.profiles.record[static_cast<std::size_t>(k)];
    float* row = out.mutable_data(k, 0);
    // A record that trim emptied has size 0, not n, and so falls to the NaN branch instead of
    // being read past its end.
    if (n > 0 && values.size() == static_cast<std::size_t>(n)) {
      std::memcpy(row, values.data(), sizeof(float) * static_cast<std::size_t>(n));
    } else {
      std::fill(row, row + n, std::numeric_limits<float>::quiet_NaN());
    }
  }
  // The restored array above is handed out again at each request, so it is read-only too, and both
  // paths behave alike.
  out.attr("flags").attr("writeable") = false;
  return out;
}

// The kept records only, (kept, points): what a lean result carries to another process.
py::array_t<float> kept_rows(const RunRecord& rec, const py::list& numbers) {
  // Row i holds the record numbers[i], not record i: with 0, 7 and 12 kept, record 7 is row 1. The
  // numbers must therefore travel with the array.
  const RunResult& r = *rec.result;
  const auto n = static_cast<py::ssize_t>(r.profiles.points);
  py::array_t<float> out({static_cast<py::ssize_t>(numbers.size()), n});
  py::ssize_t row = 0;
  for (const py::handle k : numbers) {
    // With no points the array has no column 0, and asking for its address would throw an index
    // error.
    if (n == 0) break;
    const auto& values = r.profiles.record[k.cast<std::size_t>()];
    float* to = out.mutable_data(row++, 0);
    if (values.size() == static_cast<std::size_t>(n)) std::copy(values.begin(), values.end(), to);
    else std::fill(to, to + n, std::numeric_limits<float>::quiet_NaN());
  }
  return out;
}

py::array_t<float> floats(const std::vector<float>& values) {
  py::array_t<float> out(static_cast<py::ssize_t>(values.size()));
  if (!values.empty()) std::memcpy(out.mutable_data(), values.data(), sizeof(float) * values.size());
  return out;
}

// Junction 0 means no minimum was found. The pickled state carries the three raw values instead,
// so a restored result passes through this same test.
py::object minimum_do_of(const RunResult& r) {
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

// The c_style and forcecast flags give one contiguous block of floats, which is what makes the
// plain pointer range valid.
std::vector<float> float_vector(const py::array_t<float, py::array::c_style | py::array::forcecast>& a) {
  return {a.data(), a.data() + a.size()};
}

// The record numbers a lean result keeps, or None when it keeps everything.
py::object kept_numbers(const RunRecord& rec) {
  // None and an empty list differ: None stands for a full result, an empty list for a lean one
  // without any records. record_of chooses its branch by this.
  if (rec.keep.all) return py::none();
  py::list numbers;
  for (int k = 0; k <= engine::kRecords; ++k) {
    if (rec.keep.records[static_cast<std::size_t>(k)]) numbers.append(k);
  }
  return numbers;
}

py::tuple state_of(const RunRecord& rec) {
  const RunResult& r = *rec.result;
  const py::object numbers = kept_numbers(rec);
  const py::object records = numbers.is_none() ? records_of(rec) : py::object(kept_rows(rec, numbers));
  // These 13 items are read back by position in record_of, so a change of order or number must be
  // made in both. A report that was not asked for goes as None, which keeps it apart from an empty
  // one.
  return py::make_tuple(r.ok, r.errors, str_list(r.window_lines), messages_of(r), to_str(r.title), to_str(r.cons_code),
                        rec.has_report ? py::object(to_str(r.report)) : py::object(py::none()), modelled_of(r),
                        py::make_tuple(r.minimum_do.value, r.minimum_do.junction, r.minimum_do.mile),
                        floats(r.profiles.mile), records, r.profiles.points, numbers);
}

RunRecord record_of(const py::tuple& t) {
  if (t.size() != 13) throw std::runtime_error("not the state of a run result");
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
  // Stops at the shorter of the two, so a short tuple leaves the remaining flags at their initial
  // values.
  for (std::size_t k = 0; k < r->modelled.size() && k < modelled.size(); ++k) r->modelled[k] = modelled[k].cast<bool>();
  const auto minimum = t[8].cast<py::tuple>();
  r->minimum_do = {minimum[0].cast<float>(), minimum[1].cast<int>(), minimum[2].cast<float>()};
  r->profiles.mile = float_vector(t[9].cast<py::array_t<float, py::array::c_style | py::array::forcecast>>());
  r->profiles.points = t[11].cast<int>();
  auto records = t[10].cast<py::array_t<float, py::array::c_style | py::array::forcecast>>();
  const auto points = static_cast<py::ssize_t>(r->profiles.points);
  // Full result: the array must be 41 by points, and the distances must match it. The array itself
  // becomes the stored records and the profiles are not filled again.
  if (t[12].is_none()) {
    if (records.ndim() != 2 || records.shape(0) != engine::kRecords + 1 || records.shape(1) != points ||
        r->profiles.mile.size() != static_cast<std::size_t>(points)) {
      throw std::runtime_error("not the state of a run result");
    }
    records.attr("flags").attr("writeable") = false;
    return RunRecord{std::move(r), has_report, std::move(records), Keep{}};
  }
  // A lean result: its few records back into the profiles.
  Keep keep{false, has_report, {}};
  const auto numbers = t[12].cast<std::vector<int>>();
  // Here the distances are not compared with points, because trim empties them when no record is
  // kept, while points keeps its value. Without kept records the column count does not matter
  // either, as no row is read.
  if (records.ndim() != 2 || records.shape(0) != static_cast<py::ssize_t>(numbers.size()) ||
      (!numbers.empty() && records.shape(1) != points)) {
    throw std::runtime_error("not the state of a run result");
  }
  for (std::size_t row = 0; row < numbers.size(); ++row) {
    // Checked before the number is used as an index into the profiles and the keep flags.
    if (numbers[row] < 0 || numbers[row] > engine::kRecords) throw std::runtime_error("not the state of a run result");
    if (points > 0) {
      const float* from = records.data(static_cast<py::ssize_t>(row), 0);
      r->profiles.record[static_cast<std::size_t>(numbers[row])].assign(from, from + points);
    }
    keep.records[static_cast<std::size_t>(numbers[row])] = true;
  }
  // No array is stored, so records_of builds the full table from the profiles, with NaN in the
  // rows that were not kept.
  return RunRecord{std::move(r), has_report, py::none(), keep};
}

}  // namespace

// Reads the tuple (all, report, record numbers). The numbers are checked even when all is set,
// though trim then ignores them.
Keep keep_of(const py::handle& spec) {
  const auto t = spec.cast<py::tuple>();
  Keep keep{t[0].cast<bool>(), t[1].cast<bool>(), {}};
  for (const py::handle k : t[2].cast<py::list>()) {
    const int number = k.cast<int>();
    if (number < 0 || number > engine::kRecords) raise_argument_error("keep: no plot record " + std::to_string(number));
    keep.records[static_cast<std::size_t>(number)] = true;
  }
  // Record 0, the distance, follows the others whatever was asked for: [7] keeps 0 and 7, while
  // [0] alone keeps nothing.
  if (!keep.all) keep.records[0] = std::any_of(keep.records.begin() + 1, keep.records.end(), [](bool b) { return b; });
  return keep;
}

// Works on C++ values only, so run_many can call it as each run ends. Title, messages, minimum and
// point count stay.
void trim(RunResult& r, const Keep& keep) {
  if (keep.all) return;
  // Swapping with an empty temporary gives the memory back at once; clear() would keep the
  // capacity, and a large batch would go on holding it.
  std::vector<std::string>().swap(r.window_lines);
  if (!keep.report) std::string().swap(r.report);
  std::string().swap(r.trace);
  std::vector<int>().swap(r.fixed_do_junctions);
  for (std::size_t k = 0; k < r.profiles.record.size(); ++k) {
    if (!keep.records[k]) std::vector<float>().swap(r.profiles.record[k]);
  }
  if (!keep.records[0]) std::vector<float>().swap(r.profiles.mile);
}

void bind_results(py::module_& m) {
  py::class_<RunRecord>(m, "RunRecord", "The engine's result of one run.")
      .def_property_readonly("ok", [](const RunRecord& r) { return r.result->ok; })
      .def_property_readonly("errors", [](const RunRecord& r) { return r.result->errors; })
      .def_property_readonly("window_lines", [](const RunRecord& r) { return str_list(r.result->window_lines); })
      .def_property_readonly("messages", [](const RunRecord& r) { return messages_of(*r.result); })
      .def_property_readonly("title", [](const RunRecord& r) { return to_str(r.result->title); })
      .def_property_readonly("cons_code", [](const RunRecord& r) { return to_str(r.result->cons_code); })
      .def_property_readonly("report",
                             [](const RunRecord& r) {
                               // None says no report was asked for.
                               return r.has_report ? py::object(to_str(r.result->report)) : py::object(py::none());
                             })
      .def_property_readonly("modelled", [](const RunRecord& r) { return modelled_of(*r.result); })
      .def_property_readonly("minimum_do", [](const RunRecord& r) { return minimum_do_of(*r.result); })
      .def_property_readonly("points", [](const RunRecord& r) { return r.result->profiles.points; })
      .def_property_readonly("mile", [](const RunRecord& r) { return floats(r.result->profiles.mile); })
      .def_property_readonly("records", &records_of)
      .def_property_readonly("kept_records", &kept_numbers)
      .def(py::pickle(&state_of, &record_of));
}

}  // namespace halveron::python
