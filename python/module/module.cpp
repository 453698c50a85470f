// The extension module halveron._halveron; the package halveron gives it its Python face.

#include <pybind11/pybind11.h>

#include <cerrno>

#include "bindings.h"
#include "text.h"
#include "cli/command_line.h"
#include "fit/solver_backend.h"
#include "halveron_revision.h"

namespace halveron::python {

namespace {
// The package's exceptions, one reference each kept for the life of the interpreter.
PyObject* error_class = nullptr;
// These pointers are null until bind_exceptions sets them, so it has to run before anything that
// may raise through them.
PyObject* argument_error_class = nullptr;
PyObject* argument_type_error_class = nullptr;
PyObject* missing_file_class = nullptr;

// Sets the Python error, then throws error_already_set, which takes up the pending exception and
// carries it through C++ back to Python. The caller must hold the interpreter lock.
[[noreturn]] void raise_as(PyObject* type, const std::string& message) {
  PyErr_SetObject(type, to_str(message).ptr());
  throw py::error_already_set();
}

// A class named halveron.NAME deriving from `bases` (a class or a tuple of classes).
PyObject* new_exception(py::module_& m, const char* name, const char* doc, PyObject* bases) {
  const std::string qualified = std::string("halveron.") + name;
  PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases, nullptr);
  if (type == nullptr) throw py::error_already_set();
  // Borrowing adds a reference for the module's attribute. The one from the creation stays with
  // the returned pointer, so the class outlives a deletion of the attribute.
  m.attr(name) = py::reinterpret_borrow<py::object>(type);
  return type;
}

void bind_exceptions(py::module_& m) {
  // Error comes first because the three classes after it use it as a base.
  error_class = new_exception(m, "Error",
                              "The base of every exception the package raises, with the program's own message.",
                              PyExc_Exception);
  // With two bases, a caller can catch either the package's Error or the matching built-in
  // exception.
  const auto both = [](PyObject* a, PyObject* b) { return py::make_tuple(py::handle(a), py::handle(b)); };
  argument_error_class = new_exception(m, "ArgumentError",
                                       "An argument of a value that the call cannot take: a ValueError naming it.",
                                       both(error_class, PyExc_ValueError).ptr());
  argument_type_error_class = new_exception(m, "ArgumentTypeError",
                                            "An argument of a kind that the call cannot take: a TypeError naming it.",
                                            both(error_class, PyExc_TypeError).ptr());
  missing_file_class = new_exception(m, "MissingFileError",
                                     "An input file that does not exist, or a folder where a file was expected: a "
                                     "FileNotFoundError with the path as its filename.",
                                     both(error_class, PyExc_FileNotFoundError).ptr());
}
}  // namespace

py::object error_type() { return py::reinterpret_borrow<py::object>(error_class); }

void raise_error(const std::string& message) { raise_as(error_class, message); }
void raise_argument_error(const std::string& message) { raise_as(argument_error_class, message); }
void raise_argument_type_error(const std::string& message) { raise_as(argument_type_error_class, message); }

void raise_missing_file(const std::string& path, bool folder) {
  // Python unpacks a tuple given as the value into constructor arguments, and OSError reads these
  // three as errno, strerror and filename. OSError picks a subclass by errno only when it is
  // called directly, so EISDIR still gives a MissingFileError.
  const py::tuple args = py::make_tuple(folder ? EISDIR : ENOENT, folder ? "a folder, not a file" : "no such file", path);
  PyErr_SetObject(missing_file_class, args.ptr());
  throw py::error_already_set();
}

void raise_deck_error(const std::string& message, const py::list& findings) {
  // DeckError is defined in the Python package, so it is imported when raised and not while this
  // module loads.
  const py::module_ errors = py::module_::import("halveron._errors");
  const py::object type = errors.attr("DeckError");
  // The exception is built here because it takes the findings as well as the message;
  // PyErr_SetObject then uses the instance as it is.
  const py::object error = type(to_str(message), errors.attr("findings_of")(findings));
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

void raise_with_prefix(const py::error_already_set& e, const std::string& prefix) {
  // The type is kept and a new exception is made from the prefixed text alone, so the type must
  // accept a single string, and other attributes of the first exception are not carried over.
  PyErr_SetObject(e.type().ptr(), to_str(prefix + std::string(py::str(e.value()))).ptr());
  throw py::error_already_set();
}

std::string to_bytes(const py::handle& text) {
  if (PyBytes_Check(text.ptr())) return text.cast<std::string>();
  if (!PyUnicode_Check(text.ptr())) {
    raise_argument_type_error("expected text (str or bytes), not " + std::string(py::str(py::type::of(text).attr("__name__"))));
  }
  // Latin-1 gives one byte for each character: U+00E9 becomes the byte E9, while U+20AC has no
  // such byte and is refused. Bytes objects were returned unchanged above.
  PyObject* bytes = PyUnicode_AsLatin1String(text.ptr());
  if (bytes == nullptr) {
    // The encoding error has to be cleared first, since raise_error makes further Python calls
    // that must not start with an exception pending.
    PyErr_Clear();
    raise_error("the text holds characters that a deck cannot (only single-byte characters, up to U+00FF)");
  }
  return py::reinterpret_steal<py::bytes>(bytes).cast<std::string>();
}

}  // namespace halveron::python

PYBIND11_MODULE(_halveron, m) {
  using namespace halveron::python;
  m.doc() = "The HALVERON engine: decks, runs on threads without the interpreter lock, measured data.";
  bind_exceptions(m);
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
  bind_records(m);
}
