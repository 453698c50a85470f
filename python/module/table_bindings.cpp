// The program's own tables as Python lists: the plot records with their captions and units,
// and the sensitivity codes a run can change.

#include <pybind11/pybind11.h>

#include "bindings.h"
#include "graphics/plot_records.h"
#include "model/sensitivity_codes.h"
#include "text.h"

namespace halveron::python {

namespace {

// Builds Python lists of dicts from two constant tables, one dict per row in table order. Each
// call makes new lists, so a caller may change what it gets without touching the tables.
py::list record_table() {
  py::list out;
  for (const graphics::PlotRecordRow& row : graphics::kRecordTable) {
    const graphics::UnitNames units = graphics::unit_names(row.unit);
    py::dict d;
    d["record"] = row.record;
    d["label"] = to_str(row.label);
    d["caption"] = to_str(row.caption);
    d["name"] = to_str(row.name);
    d["quantity"] = to_str(row.quantity);
    d["unit"] = to_str(units.english);
    d["metric_unit"] = to_str(units.metric);
    // Units beyond the last metric one get a factor of 1, so a caller can multiply by it for any
    // row and leave such values unchanged.
    d["metric_factor"] = row.unit <= graphics::kLargestMetricUnit ? units.factor : 1.0f;
    d["modelled_flag"] = row.modelled;
    d["reserved"] = graphics::is_reserved(row);
    d["at"] = row.place == graphics::RecordPlace::junction ? "junction" : "channel";
    out.append(d);
  }
  return out;
}

py::list sensitivity_codes() {
  py::list out;
  for (const model::SensitivityCode& c : model::kSensitivityCodes) {
    // Asking the model's own lookup, instead of testing the row here, means that each code listed
    // is one the lookup finds.
    if (model::find_sensitivity_code(c.code) == nullptr) continue;  // placeholder rows
    py::dict d;
    d["code"] = to_str(c.code);
    d["caption"] = to_str(c.caption);
    d["unit"] = c.unit == model::SensitivityUnit::degrees ? "degrees" : "per cent";
    d["acts_on"] = to_str(c.acts_on);
    out.append(d);
  }
  return out;
}

}  // namespace

void bind_tables(py::module_& m) {
  m.def("record_table", &record_table);
  m.def("sensitivity_codes", &sensitivity_codes);
}

}  // namespace halveron::python
