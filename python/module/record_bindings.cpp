// Run records for Python: the provenance of a run made from Python, written by the engine's
// own record writer so that its fields are those of the command line's records.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <utility>
#include <vector>

#include "bindings.h"
#include "cli/command_line.h"
#include "engine/record/run_record.h"
#include "halveron_revision.h"
#include "text.h"

namespace halveron::python {

namespace {

// The record's text for `fields`: arguments, folder, clock, started, ended, runs (None or a
// count), seeds, preferences {key: value}, and inputs [(path, bytes or None)]: an input held
// in memory is hashed as held, one on disk read (and left out when it cannot be).
std::string provenance_text(const py::dict& fields) {
  engine::RunRecord r;
  r.version = cli::kVersion;
  r.revision = HALVERON_REVISION;
  r.arguments = fields["arguments"].cast<std::vector<std::string>>();
  r.folder = fields["folder"].cast<std::string>();
  r.clock = fields["clock"].cast<std::string>();
  r.started = fields["started"].cast<std::string>();
  r.ended = fields["ended"].cast<std::string>();
  if (!fields["runs"].is_none()) r.runs = fields["runs"].cast<std::int64_t>();
  r.seeds = fields["seeds"].cast<std::vector<std::uint64_t>>();
  for (const auto& [key, value] : fields["preferences"].cast<py::dict>()) {
    r.preferences.emplace_back(key.cast<std::string>(), value.cast<std::string>());
  }
  for (const py::handle item : fields["inputs"].cast<py::list>()) {
    const auto pair = item.cast<py::tuple>();
    const std::string path = pair[0].cast<std::string>();
    if (!pair[1].is_none()) {
      const std::string bytes = to_bytes(pair[1]);
      r.inputs.push_back({path, bytes.size(), engine::sha256_hex(bytes)});
      continue;
    }
    engine::RecordedFile file;
    std::string error;
    if (engine::describe_file(path, file, error)) r.inputs.push_back(std::move(file));
  }
  return engine::run_record_text(r);
}

}  // namespace

void bind_records(py::module_& m) {
  m.def("provenance_text", &provenance_text, py::arg("fields"));
}

}  // namespace halveron::python
