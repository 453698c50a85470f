#pragma once
// The CSV tables the analyses write, made in one place so that the command line and the
// desktop write the same bytes for the same result.

#include <string>

#include "engine/analysis/allocation.h"
#include "engine/analysis/calibration.h"

namespace halveron::engine {

// parameter,initial,fitted,stderr,lower95,upper95,at_bound: one row per fitted code.
// An infinite error or bound is written inf; one that could not be had is left empty.
std::string calibration_csv(const CalibrationResult& result);

// station,river_mile,record,quantity,minimum,mean,maximum,before,after,scaled_residual_before,
// scaled_residual_after: one row per observation fitted, the modelled values of the deck and
// of the fitted run at its station, the residuals as the fit weighs them (weight times
// modelled less measured, divided by the station's spread). Several members add a first column
// `deck`, networks a column `reach` before the station.
std::string residuals_csv(const CalibrationResult& result);

// label,group,river_mile,flow_cfs, the three concentrations and the three loads in lb/day:
// one row per allocated load. A label holding a comma or quote is quoted. A study's rows
// begin with their deck (and reach) and, with several decks, end with their deck's point
// closest to the standard.
std::string allocation_csv(const AllocationResult& result);
// [deck,][reach,]group,share,source,river_mile,lb_day,kg_day: the permit's load table, per
// deck and group its shares (WLA, LA, MOS) and a last row, `capacity`, that they add up to.
std::string load_table_csv(const AllocationResult& result);

}  // namespace halveron::engine
