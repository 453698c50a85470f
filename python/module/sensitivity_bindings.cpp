// The global sensitivity analysis of a deck from Python: the engine's request from keyword
// arguments, the analysis without the interpreter lock, and the indices as the CSV text the
// command line writes, which the package reads into a DataFrame.

#include <pybind11/pybind11.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "bindings.h"
#include "engine/analysis/global_sensitivity_report.h"
#include "text.h"

namespace halveron::python {

namespace {

// Turns keyword arguments from Python into one engine request, runs the analysis and returns its
// tables and counts in a dict. Arguments are checked in stages: method and jobs first, then the
// distributions text, then the request as a whole, so a bad value raises before any model run
// starts. The deck and the request are fixed by then, and the result is read only once
// run_interruptibly has returned.
engine::ParameterDistributions distributions_of(const std::string& spec) {
  std::vector<std::string> errors;
  std::optional<engine::ParameterDistributions> d = engine::read_distributions(spec, errors);
  if (!d) {
    std::string message;
    for (const std::string& e : errors) message += (message.empty() ? "" : "\n") + e;
    // All the reader's errors go into one message, one per line. There are no checker findings to
    // add, hence the empty list. The call does not return, so the value below is present.
    raise_deck_error(message, py::list());
  }
  return std::move(*d);
}

py::dict sensitivity(const DeckHandle& deck, const std::string& spec, const std::string& method, std::size_t runs,
                     int levels, bool spread, bool second_order, std::size_t bootstrap, std::uint64_t seed, int jobs,
                     int quantity) {
  if (method != "morris" && method != "sobol") raise_argument_error("method must be 'morris' or 'sobol', not '" + method + "'");
  if (jobs < 0 || jobs > 1024) raise_argument_error("jobs must be 0 (one per core) to 1024");
  engine::SensitivityRequest request;
  request.distributions = distributions_of(spec);
  // The check at the top leaves only the two names, so anything but morris is sobol here.
  request.method = method == "morris" ? engine::SensitivityMethod::morris : engine::SensitivityMethod::sobol;
  request.runs = runs;
  request.levels = levels;
  request.spread = spread;
  request.second_order = second_order;
  request.bootstrap = bootstrap;
  request.seed = seed;
  request.jobs = jobs;
  request.quantity = quantity;
  // Needs every field filled in, since it judges the request as a whole.
  if (const std::string problem = engine::request_problem(request); !problem.empty()) raise_argument_error(problem);
  const engine::Deck shared = deck.deck();
  engine::SensitivityResult result;
  std::atomic<bool> cancel{false};
  // The lambda and the engine both use these locals by reference, the cancel flag included, so
  // they are declared outside the call and outlive it.
  run_interruptibly([&] { result = engine::analyse_sensitivity(shared, request, {nullptr, &cancel}); }, cancel);
  if (!result.ok()) raise_error(result.message);
  py::dict out;
  out["csv"] = to_str(engine::sensitivity_csv(result));
  out["table"] = to_str(engine::sensitivity_table(result));
  out["runs_made"] = result.runs_made;
  out["runs_failed"] = result.runs_failed;
  out["samples_used"] = result.samples_used;
  out["quantity"] = result.quantity_name;
  out["unit"] = result.unit;
  return out;
}

}  // namespace

void bind_sensitivity(py::module_& m) {
  m.def("sensitivity", &sensitivity, py::arg("deck"), py::arg("spec"), py::arg("method"), py::arg("runs"), py::arg("levels"),
        py::arg("spread"), py::arg("second_order"), py::arg("bootstrap"), py::arg("seed"), py::arg("jobs"),
        py::arg("quantity"));
}

}  // namespace halveron::python
