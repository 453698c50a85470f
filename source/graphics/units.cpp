/*
 * Fills the label, unit and code tables held in the caller's GraphicsState and looks codes up in
 * them. fill_unit_tables has to run first, since a later call would overwrite the name stored by
 * set_conservative_unit and the lookup reads the codes it stores.
 */
#include "graphics/units.h"

#include "graphics/plot_records.h"
#include "model/sensitivity_codes.h"
#include "records/record.h"

namespace halveron::graphics {

namespace {
using records::fixed;
}  // namespace

void fill_unit_tables(GraphicsState& g) {
  g.nplot = 1;
  for (int u = 1; u <= kUnits; ++u) g.unit_scale[u] = 1.0f;
  for (int u = 1; u <= kUnits; ++u) {
    const UnitNames names = unit_names(u);
    g.unit_name(u, 1) = fixed(names.english, 12);
    g.unit_name(u, 2) = fixed(names.metric, 12);
    g.unit_factor[u] = names.factor;
  }
  for (const PlotRecordRow& row : kRecordTable) {
    g.plot_label[static_cast<std::size_t>(row.record)] = fixed(row.label, 40);
    g.plot_unit[static_cast<std::size_t>(row.record)] = row.unit;
  }
  for (int m = 1; m <= kSensCodes; ++m) {
    // Positions beyond the listed codes have no row and take the X filler.
    const bool listed = m <= model::kSensitivitySlots;
    const auto* row = listed ? &model::kSensitivityCodes[static_cast<std::size_t>(m - 1)] : nullptr;
    g.senscode[m] = fixed(row != nullptr ? row->code : "XXXXXXXX", 8);
    g.sensdesc[m] = fixed(row != nullptr ? row->description : "XXXXXXXX", 30);
  }
}

void set_conservative_unit(GraphicsState& g, std::string_view cons_code) {
  // The inner call brings the code to four columns, the outer one to the twelve of every unit
  // name.
  g.unit_name(21, 1) = fixed(fixed(cons_code, 4), 12);
}

int sensitivity_code_index(const GraphicsState& g, std::string_view code) {
  // Stored codes are eight columns wide, so a shorter code matches only once padded.
  const std::string padded = fixed(code, 8);
  for (int m = 1; m <= kSensCodes; ++m) {
    if (g.senscode[m] == padded) return m;
  }
  return kSensCodes + 1;
}

}  // namespace halveron::graphics
