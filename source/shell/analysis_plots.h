#pragma once
// The plot window's sources for the results of the analyses: the graph of the run the result
// describes, with the analysis's overlays on every quantity it summarised.

#include <memory>
#include <string>

#include "engine/analysis/allocation.h"
#include "engine/analysis/calibration.h"
#include "engine/analysis/uncertainty_analysis.h"
#include "shell/plot_window.h"

namespace halveron::shell {

// The deck's run with the 5-95 % and 25-75 % bands and the median of each summarised record;
// on the DO graph each DO standard is drawn over its reach with the probability of falling
// below it in the legend.
PlotSource uncertainty_plot(std::shared_ptr<const engine::UncertaintyResult> result,
                            std::shared_ptr<const graphics::MeasuredData> obs, const std::string& deck);

// The fitted run with the deck's run dashed, and a table of the fitted values with their
// 95 % intervals and the goodness of fit before and after.
PlotSource calibration_plot(std::shared_ptr<const engine::CalibrationResult> result,
                            std::shared_ptr<const graphics::MeasuredData> obs, const std::string& deck);

// The allocated run: on the DO graph against the standard, the deck's DO dashed and the
// binding point marked; the other quantities as the allocated deck gives them.
PlotSource allocation_plot(std::shared_ptr<const engine::AllocationResult> result, const engine::AllocationRequest& request,
                           const std::string& deck);

}  // namespace halveron::shell
