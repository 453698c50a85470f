#pragma once
// The labels and units of the plotted quantities, the English and metric unit names with
// their conversion factors, and the table of sensitivity parameter codes.

#include <string_view>

#include "graphics/graphics_state.h"

namespace halveron::graphics {

// Fills every table of `g` and sets the number of plots to 1; called once at start-up.
void fill_unit_tables(GraphicsState& g);

// After every run: the English name of unit 21 becomes the run's conservative-group code.
void set_conservative_unit(GraphicsState& g, std::string_view cons_code);

// Position (1..40) of an 8-character parameter code in the code table, exact match after
// blank-padding; 41 when it is not there.
int sensitivity_code_index(const GraphicsState& g, std::string_view code);

}  // namespace halveron::graphics
