#pragma once
// What an uncertainty analysis hands the user: the statistics table, the samples table, the
// summary text and the overlays of its graph. Text only; the caller writes the files.

#include <string>
#include <vector>

#include "engine/analysis/uncertainty_analysis.h"
#include "graphics/graph_overlays.h"
#include "graphics/graphics_state.h"
#include "graphics/measured_data.h"

namespace halveron::engine {

// One row per junction and modelled quantity: junction,river_mile,river_km,quantity,unit,base,
// mean,sd,p05,p25,p50,p75,p95,p_below_standard (blank where no DO standard applies).
std::string statistics_csv(const UncertaintyResult& result);

// One row per run: run, each parameter's value, do_minimum, do_minimum_mile, ok (1 or 0);
// a failed run has blank DO fields.
std::string samples_csv(const UncertaintyResult& result, const ParameterDistributions& distributions);

// Runs, failures, the DO minimum's statistics, the probability of falling below each DO
// standard and the parameters ranked by their effect on the DO minimum.
std::string summary_text(const UncertaintyResult& result, const ParameterDistributions& distributions);

// The 5-95 % and 25-75 % bands and the dashed median of `record`; nothing when the record
// was not summarised.
graphics::GraphOverlays uncertainty_overlays(const UncertaintyResult& result, int record);


// The graph arrays of one run, as the plot window would read them back: distances, the 40
// records, the title and the units (fill_unit_tables and the run's conservative code).
void fill_graph(const RunResult& run, graphics::GraphicsState& g);

}  // namespace halveron::engine
