#pragma once
// Deck files, messages and reports are single-byte text (Windows-1252 in practice). Python
// sees them as str with one character per byte (Latin-1), so any byte read comes back
// unchanged when the text is written out again.

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace halveron::python {

namespace py = pybind11;

inline py::str to_str(std::string_view bytes) {
  PyObject* text = PyUnicode_DecodeLatin1(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), nullptr);
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// A str of characters up to U+00FF, or bytes, as the bytes the model reads.
std::string to_bytes(const py::handle& text);

// The exception the package raises with the program's own message (halveron.Error).
py::object error_type();
[[noreturn]] void raise_error(const std::string& message);
// A bad value of an argument (halveron.ArgumentError, a ValueError) or of the wrong kind
// (halveron.ArgumentTypeError, a TypeError); the message names the argument.
[[noreturn]] void raise_argument_error(const std::string& message);
[[noreturn]] void raise_argument_type_error(const std::string& message);
// halveron.MissingFileError (a FileNotFoundError) for `path`, absent or a folder.
[[noreturn]] void raise_missing_file(const std::string& path, bool folder);
// halveron.DeckError: an input file that does not read, with the checker's findings as
// tuples (file, line, column, severity, message, card).
[[noreturn]] void raise_deck_error(const std::string& message, const py::list& findings);
// The exception `e` raised again, of its own type, with `prefix` before its message.
[[noreturn]] void raise_with_prefix(const py::error_already_set& e, const std::string& prefix);

}  // namespace halveron::python
