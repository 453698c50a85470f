#pragma once
// The graph of a calibration: one plotted quantity with the measured data, the profile of
// the deck's values dashed and the calibrated profile solid.

#include <string>

#include "engine/analysis/calibration.h"
#include "graphics/measured_data.h"

namespace halveron::cli {

struct CalibrationPlot {
  std::string path;  // .png, .bmp, .pdf or .svg
  int record = 5;
  int width = 1600;
  int height = 1000;
  std::string deck;      // the path shown in the header
};

// False, with the reason, when `run` does not model `record`, so that no graph of it can be drawn.
bool can_plot(const engine::RunResult& run, int record, std::string& error);

// Draws the graph into `plot.path`. False, with the reason, when the record is not modelled or
// the file cannot be written.
bool write_calibration_plot(const CalibrationPlot& plot, const engine::CalibrationResult& result,
                            const graphics::MeasuredData& data, std::string& error);

}  // namespace halveron::cli
