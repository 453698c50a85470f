// Networks of reaches as Python objects: a network read and checked, its run in memory (every
// reach once, the tributaries' outflows into the reaches below), and many such runs at once.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "bindings.h"
#include "engine/network/network.h"
#include "engine/network/network_run.h"
#include "engine/run/worker_pool.h"
#include "text.h"

namespace halveron::python {

namespace {

// Loads a network of reaches and runs it in memory, for one parameter set or for many. With the
// interpreter lock held, options_by_reach turns the Python parameters into plain engine options,
// one per reach. The engine then runs without the lock on those options alone, and wrapped makes
// Python objects of the results once the lock is held again. The network is const after loading,
// and parallel runs share it.
struct NetworkHandle {
  std::shared_ptr<const engine::Network> network;
};

// (network or None, what could not be read or "", findings).
py::tuple load(const std::string& path) {
  auto network = std::make_shared<engine::Network>();
  std::vector<engine::Finding> findings;
  std::string error;
  bool ok = false;
  {
    // The load fills only C++ objects, so other Python threads can go on meanwhile; the findings
    // become tuples after the lock is back.
    py::gil_scoped_release unlocked;
    ok = engine::Network::load(path, *network, findings, error);
  }
  // A failed load does not raise here: the caller gets None together with the error text and the
  // findings.
  py::object handle = ok ? py::cast(NetworkHandle{std::move(network)}) : py::none();
  return py::make_tuple(handle, to_str(error), finding_tuples(findings));
}

// Each reach's options: its changes (CODE for all, CODE@REACH for one), the report settings.
std::vector<engine::RunOptions> options_by_reach(const engine::Network& n, const py::handle& parameters, bool report,
                                                 const py::dict& settings) {
  std::vector<std::vector<engine::ParameterChange>> changes;
  std::string error;
  const std::vector<engine::ParameterChange> given = unchecked_changes_of(parameters);
  // The loop works on a copy, so the codes in given keep their reach for changes_by_reach. For the
  // check, CODE@REACH is cut to CODE; a code without @ stays whole, because find then gives npos.
  for (engine::ParameterChange c : given) {
    c.code = c.code.substr(0, c.code.find('@'));  // CODE@REACH is bound like CODE
    check_changes_or_raise({c});
  }
  if (!engine::changes_by_reach(n, given, changes, error)) raise_argument_error(error);
  std::vector<engine::RunOptions> out(static_cast<std::size_t>(n.size()));
  for (std::size_t r = 0; r < out.size(); ++r) {
    out[r].changes = std::move(changes[r]);
    out[r].report = report;
    apply_run_settings(out[r], settings);
  }
  return out;
}

// Moves each result out of the vector, which the caller must not read afterwards. The default keep
// stands for a result kept whole, as in a single run.
py::list wrapped(std::vector<engine::RunResult>& results, bool report, const Keep& keep = {}) {
  py::list out;
  for (engine::RunResult& r : results) {
    out.append(py::cast(RunRecord{std::make_shared<engine::RunResult>(std::move(r)), report, py::none(), keep}));
  }
  return out;
}

py::list run(const NetworkHandle& h, const py::handle& parameters, int jobs, bool report, const py::dict& settings) {
  const std::vector<engine::RunOptions> options = options_by_reach(*h.network, parameters, report, settings);
  std::vector<engine::RunResult> results;
  {
    py::gil_scoped_release unlocked;
    // The callback runs without the lock, so it may only copy prepared options and must not touch
    // a Python object.
    results = engine::run_network_once(*h.network, [&](int r) { return options[static_cast<std::size_t>(r)]; }, jobs);
  }
  return wrapped(results, report);
}

// One network run per parameter set, the sets on up to `jobs` threads (each network's reaches
// one after another): a list of per-reach result lists, in input order.
py::list run_many(const NetworkHandle& h, const py::sequence& sets, int jobs, bool report, const py::dict& settings,
                  const py::handle& keep_spec) {
  if (jobs < 0 || jobs > 1024) raise_argument_error("jobs must be 0 (one per core) to 1024");
  const Keep keep = keep_of(keep_spec);
  std::vector<std::vector<engine::RunOptions>> options;
  // Every set is resolved before the first run starts: reading the Python objects needs the lock,
  // and a bad set then fails before any computing is done.
  for (std::size_t i = 0; i < sets.size(); ++i) {
    try {
      options.push_back(options_by_reach(*h.network, sets[i], report, settings));
    } catch (const py::error_already_set& e) {
      // Only the package's own errors, with the classes derived from Error, get the set's number;
      // others pass unchanged. Numbers start at 0, so a fault in the third set reads "parameter
      // set 2: ".
      if (!e.matches(error_type())) throw;
      raise_with_prefix(e, "parameter set " + std::to_string(i) + ": ");
    }
  }
  // Sized beforehand so that each task writes only its own slot. Workers then need no lock, and
  // results keep the input order whichever run ends first.
  std::vector<std::vector<engine::RunResult>> results(options.size());
  std::atomic<bool> cancel{false};
  // The work refers to local variables, which is sound because run_interruptibly waits for it to
  // end even after an interrupt. It then throws, so partial results are not returned.
  run_interruptibly(
      [&] {
        engine::parallel_for(
            options.size(), jobs,
            [&](std::size_t i) {
              const auto& o = options[i];
              // The 1 keeps each network on one thread: with jobs at 4, up to four sets run at
              // once, instead of each of them starting threads of its own.
              results[i] = engine::run_network_once(*h.network, [&](int r) { return o[static_cast<std::size_t>(r)]; }, 1);
              // Trimming waits until the whole network has run, so it cannot take away outflows
              // that a reach below still needs.
              for (engine::RunResult& reach : results[i]) trim(reach, keep);
            },
            &cancel);
      },
      cancel);
  py::list out;
  for (auto& r : results) out.append(wrapped(r, report, keep));
  return out;
}

}  // namespace

void bind_networks(py::module_& m) {
  py::class_<NetworkHandle>(m, "Network", "A network of reaches, read and checked.")
      .def_static("load", &load, py::arg("path"))
      .def_property_readonly("path", [](const NetworkHandle& h) { return h.network->path(); })
      .def_property_readonly("reaches",
                             [](const NetworkHandle& h) {
                               std::vector<std::string> names;
                               // The names, deck_paths and mains lists all follow the order of
                               // reaches(), so one index means the same reach in each.
                               for (const engine::NetworkReach& r : h.network->reaches()) names.push_back(r.name);
                               return names;
                             })
      .def_property_readonly("deck_paths",
                             [](const NetworkHandle& h) {
                               std::vector<std::string> paths;
                               for (const engine::NetworkReach& r : h.network->reaches()) paths.push_back(r.deck_path);
                               return paths;
                             })
      .def_property_readonly("order", [](const NetworkHandle& h) { return h.network->order(); })
      .def_property_readonly("mains",
                             [](const NetworkHandle& h) {
                               std::vector<int> mains;
                               for (const engine::NetworkReach& r : h.network->reaches()) mains.push_back(r.main);
                               return mains;
                             })
      .def("run", &run, py::arg("parameters") = py::none(), py::arg("jobs") = 0, py::arg("report") = false,
           py::arg("settings") = py::dict())
      .def("run_many", &run_many, py::arg("parameter_sets"), py::arg("jobs") = 0, py::arg("report") = false,
           py::arg("settings") = py::dict(), py::arg("keep") = py::make_tuple(true, true, py::list()));
}

}  // namespace halveron::python
