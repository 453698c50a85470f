// Decks, single runs and parallel runs of the engine as Python objects. The model runs with
// the interpreter lock released; results stay C++ values until Python asks for a part.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bindings.h"
#include "engine/check/analysis_gate.h"
#include "engine/check/deck_check.h"
#include "engine/run/model_run.h"
#include "text.h"

namespace halveron::python {

// The checker's findings as tuples (file, line, column, severity, message, card).
py::list finding_tuples(const std::vector<engine::Finding>& findings) {
  py::list out;
  for (const engine::Finding& f : findings) {
    const char* severity = f.severity == engine::Severity::error     ? "error"
                           : f.severity == engine::Severity::warning ? "warning"
                                                                     : "note";
    out.append(py::make_tuple(to_str(f.file), f.line, f.column, severity, to_str(f.message), to_str(f.card)));
  }
  return out;
}

namespace {

using engine::ParameterChange;
using engine::RunOptions;
using engine::RunResult;

// halveron.DeckError (defined by the Python layer) with the checker's findings on `deck`.
[[noreturn]] void raise_not_a_deck(const std::string& message, const engine::Deck& deck) {
  engine::CheckInput input;
  input.deck = {deck.path(), deck.text()};
  raise_deck_error(message, finding_tuples(engine::check_deck(input)));
}

// What the model reads of a deck before its groups: the title and the network card. A text
// whose first two lines do not read that way is not a deck; the check costs no group run.
void check_is_deck(const engine::Deck& deck) {
  const std::string& text = deck.text();
  std::size_t end = text.find('\n');
  if (end != std::string::npos) end = text.find('\n', end + 1);
  std::string head = end == std::string::npos ? text : text.substr(0, end + 1);
  if (!head.empty() && head.back() != '\n') head += '\n';
  if (engine::run(engine::Deck::from_text(head + "HALT\n", deck.path()), {}).ok) return;
  // The whole deck stops at the same card, with the messages the program gives for it.
  const RunResult failed = engine::run(deck, {});
  if (failed.ok) return;
  std::string message;
  for (const engine::Message& m : failed.messages) message += (message.empty() ? "" : "\n") + m.text;
  raise_not_a_deck(message.empty() ? deck.path() + " IS NOT A DECK" : message, deck);
}

float number_of(const std::string& code, const py::handle& value) {
  const std::string not_a_number = "the value of " + code + " is not a number";
  if (PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr())) {
    raise_argument_type_error(not_a_number + ": " + std::string(py::repr(value)));
  }
  const double v = PyFloat_AsDouble(value.ptr());
  if (v == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    raise_argument_type_error(not_a_number + ": " + std::string(py::repr(value)));
  }
  return static_cast<float>(v);
}

}  // namespace

void check_changes_or_raise(const std::vector<ParameterChange>& changes) {
  std::string error;
  const engine::ChangeFault fault = engine::check_changes(changes, error);
  // An unknown code, a value that is no finite number or one beyond the quantity's bound.
  if (fault != engine::ChangeFault::none) raise_argument_error(error);
}

namespace {

// {code: value} (any mapping, a pandas Series too) as the engine's changes, checked.
std::vector<ParameterChange> changes_of(const py::handle& parameters) {
  std::vector<ParameterChange> changes = unchecked_changes_of(parameters);
  check_changes_or_raise(changes);
  return changes;
}

}  // namespace

std::vector<ParameterChange> unchecked_changes_of(const py::handle& parameters) {
  std::vector<ParameterChange> changes;
  if (parameters.is_none()) return changes;
  if (!py::hasattr(parameters, "items")) raise_argument_type_error("parameters must be a mapping of code to value, not " + std::string(py::str(py::type::of(parameters).attr("__name__"))));
  for (const py::handle item : parameters.attr("items")()) {
    const py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
    if (!PyUnicode_Check(pair[0].ptr())) raise_argument_type_error("a parameter code must be text, not " + std::string(py::repr(pair[0])));
    const std::string code = pair[0].cast<std::string>();
    changes.push_back({code, number_of(code, pair[1])});
  }
  return changes;
}

namespace {

void set_switch(model::RunSwitches& s, const std::string& key, bool value) {
  if (key == "listflag") s.listflag = value;
  else if (key == "rptiflag") s.rptiflag = value;
  else if (key == "rptlflag") s.rptlflag = value;
  else if (key == "rptfflag") s.rptfflag = value;
  else if (key == "deciflag") s.deciflag = value;
  else raise_argument_type_error("unknown report switch '" + key + "': the switches are listflag, rptiflag, rptlflag, rptfflag and deciflag");
}

// The report settings: summary, stamp (year, month, day, hour, minute) and the switches.
void apply_settings(RunOptions& options, const py::dict& settings) {
  for (const auto& [key, value] : settings) {
    const std::string name = key.cast<std::string>();
    if (name == "summary") {
      options.summary = value.cast<bool>();
    } else if (name == "stamp") {
      const auto t = value.cast<std::array<int, 5>>();
      options.clock = [t] { return model::LocalTime{t[0], t[1], t[2], t[3], t[4]}; };
    } else {
      set_switch(options.switches, name, value.cast<bool>());
    }
  }
}

}  // namespace

void apply_run_settings(RunOptions& options, const py::dict& settings) { apply_settings(options, settings); }

namespace {

RunOptions options_of(const py::handle& parameters, bool report, const py::dict& settings) {
  RunOptions options;
  options.changes = changes_of(parameters);
  options.report = report;
  apply_settings(options, settings);
  return options;
}

py::list wrapped(std::vector<RunResult>& results, bool report, const Keep& keep) {
  py::list out(results.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    out[i] = py::cast(RunRecord{std::make_shared<RunResult>(std::move(results[i])), report, py::none(), keep});
  }
  return out;
}

std::vector<RunOptions> options_of_sets(const py::sequence& sets, bool report, const py::dict& settings) {
  std::vector<RunOptions> all;
  all.reserve(sets.size());
  for (std::size_t i = 0; i < sets.size(); ++i) {
    try {
      all.push_back(options_of(sets[i], report, settings));
    } catch (const py::error_already_set& e) {
      if (!e.matches(error_type())) throw;
      raise_with_prefix(e, "parameter set " + std::to_string(i) + ": ");
    }
  }
  return all;
}

// More threads than this cannot help on any machine, and a pool that cannot start them all
// must not be asked to.
constexpr int kMaxJobs = 1024;

py::list run_many(const DeckHandle& deck, const py::sequence& sets, int jobs, bool report, const py::dict& settings,
                  const py::handle& keep_spec) {
  if (jobs < 0 || jobs > kMaxJobs) raise_argument_error("jobs must be 0 (one per core) to " + std::to_string(kMaxJobs));
  const Keep keep = keep_of(keep_spec);
  const std::vector<RunOptions> all = options_of_sets(sets, report, settings);
  const engine::Deck shared = deck.deck();
  std::vector<RunResult> results(all.size());
  std::atomic<bool> cancel{false};
  // Each result trimmed as its run ends: a batch of lean runs never holds every profile.
  run_interruptibly(
      [&] {
        engine::run_parallel(
            shared, all.size(), jobs, [&](std::size_t i) { return all[i]; },
            [&](std::size_t i, RunResult& r) {
              trim(r, keep);
              results[i] = std::move(r);
            },
            {nullptr, &cancel});
      },
      cancel);
  return wrapped(results, report, keep);
}

// The engine's own time for the same runs, its results kept until the clock stops as
// run_many keeps them: the yardstick of the benchmarks.
double engine_seconds(const DeckHandle& deck, const py::sequence& sets, int jobs) {
  const std::vector<RunOptions> all = options_of_sets(sets, false, py::dict());
  const engine::Deck shared = deck.deck();
  py::gil_scoped_release unlocked;
  const auto start = std::chrono::steady_clock::now();
  std::vector<RunResult> results = engine::run_many(shared, all, jobs);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What tells a changed measured-data file from the one checked: its size and modification time.
std::string file_stamp(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return {};
  const auto size = std::filesystem::file_size(path, ec);
  const auto time = std::filesystem::last_write_time(path, ec).time_since_epoch().count();
  return std::to_string(size) + "@" + std::to_string(time);
}

}  // namespace

DeckHandle DeckHandle::read(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) raise_missing_file(path, false);
  if (std::filesystem::is_directory(path, ec)) raise_missing_file(path, true);
  std::string error;
  std::optional<engine::Deck> deck = engine::Deck::read(path, error);
  if (!deck) raise_error(error);
  check_is_deck(*deck);
  return DeckHandle(std::move(*deck));
}

DeckHandle DeckHandle::from_text(const py::handle& text, const std::string& path) {
  engine::Deck deck = engine::Deck::from_text(to_bytes(text), path);
  check_is_deck(deck);
  return DeckHandle(std::move(deck));
}

RunRecord DeckHandle::run(const py::handle& parameters, bool report, const py::dict& settings) const {
  const RunOptions options = options_of(parameters, report, settings);
  const engine::Deck shared = deck();
  auto result = std::make_shared<RunResult>();
  {
    py::gil_scoped_release unlocked;
    *result = engine::run(shared, options);
  }
  return RunRecord{std::move(result), report, py::none(), Keep{}};
}

const engine::InputCheck& DeckHandle::input_check(bool& fresh) {
  const engine::Deck shared = deck_;
  const bool same_text = checked_ && checked_->text == shared.text();
  const std::string measured = same_text ? checked_->measured : engine::measured_data_path(shared.path(), shared.text());
  const std::string stamp = file_stamp(measured);
  fresh = !same_text || checked_->stamp != stamp;
  if (fresh) {
    engine::AnalysisInputs inputs;
    inputs.deck_path = shared.path();
    inputs.deck_text = shared.text();
    engine::InputCheck check;
    {
      py::gil_scoped_release unlocked;
      check = engine::check_analysis_inputs(inputs);
    }
    checked_ = Checked{shared.text(), measured, stamp, std::move(check)};  // with the lock held again
  }
  return checked_->check;
}

// (what could not be read, or "", [(file, line, column, severity, message, card), ...], fresh).
py::tuple check_inputs(DeckHandle& deck) {
  bool fresh = false;
  const engine::InputCheck& check = deck.input_check(fresh);
  const py::list findings = finding_tuples(check.findings);
  return py::make_tuple(to_str(check.error), findings, fresh);
}

void bind_runs(py::module_& m) {
  py::class_<DeckHandle> deck(m, "Deck", "A deck in memory and its cards.");
  deck.def_static("read", &DeckHandle::read, py::arg("path"))
      .def_static("from_text", &DeckHandle::from_text, py::arg("text"), py::arg("path") = "")
      .def_property_readonly("text", [](const DeckHandle& d) { return to_str(d.deck().text()); })
      .def_property_readonly("path", [](const DeckHandle& d) { return d.deck().path(); })
      .def("run", &DeckHandle::run, py::arg("parameters") = py::none(), py::arg("report") = false,
           py::arg("settings") = py::dict())
      .def("copy", [](const DeckHandle& d) { return DeckHandle(d.deck()); })
      .def("check_inputs", &check_inputs)
      .def_property_readonly("measured_data_path", [](const DeckHandle& d) {
        return to_str(engine::measured_data_path(d.deck().path(), d.deck().text()));
      });
  bind_cards(deck);
  m.def("run_many", &run_many, py::arg("deck"), py::arg("parameter_sets"), py::arg("jobs") = 0,
        py::arg("report") = false, py::arg("settings") = py::dict(),
        py::arg("keep") = py::make_tuple(true, true, py::list()));
  m.def("_check_parameters", [](const py::handle& p) { changes_of(p); }, py::arg("parameters"));
  m.def("_engine_seconds", &engine_seconds, py::arg("deck"), py::arg("parameter_sets"), py::arg("jobs") = 0);
}

}  // namespace halveron::python
