// The extension module halveron._halveron; the package halveron gives it its Python face.

#include <pybind11/pybind11.h>

#include "bindings.h"
#include "text.h"
#include "cli/command_line.h"
#include "fit/solver_backend.h"
#include "halveron_revision.h"

namespace halveron::python {

namespace {
struct ErrorTag {};
PyObject* error_class = nullptr;  // one reference kept for the life of the interpreter
}  // namespace

py::object error_type() { return py::reinterpret_borrow<py::object>(error_class); }

void raise_error(const std::string& message) {
  PyErr_SetObject(error_class, to_str(message).ptr());
  throw py::error_already_set();
}

std::string to_bytes(const py::handle& text) {
  if (PyBytes_Check(text.ptr())) return text.cast<std::string>();
  if (!PyUnicode_Check(text.ptr())) raise_error("expected text, not " + std::string(py::str(py::type::of(text))));
  PyObject* bytes = PyUnicode_AsLatin1String(text.ptr());
  if (bytes == nullptr) {
    PyErr_Clear();
    raise_error("the text holds characters that a deck cannot (only single-byte characters, up to U+00FF)");
  }
  return py::reinterpret_steal<py::bytes>(bytes).cast<std::string>();
}

}  // namespace halveron::python

PYBIND11_MODULE(_halveron, m) {
  using namespace halveron::python;
  m.doc() = "The HALVERON engine: decks, runs on threads without the interpreter lock, measured data.";
  py::exception<ErrorTag> error(m, "Error", PyExc_Exception);
  error_class = error.inc_ref().ptr();
  // The program's version line and the source revision, as `halveron --version` and the run
  // records give them.
  m.attr("program_version") = halveron::cli::kVersion;
  m.attr("revision") = HALVERON_REVISION;
  // The package links the solver library: a calibration fits with it.
  halveron::engine::use_fit_backend(&halveron::fit::solver_backend());
  bind_results(m);
  bind_runs(m);
  bind_networks(m);
  bind_tables(m);
  bind_measured_data(m);
  bind_sensitivity(m);
  bind_analyses(m);
}
