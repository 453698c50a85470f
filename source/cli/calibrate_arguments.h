#pragma once
// The arguments of `halveron calibrate`, read strictly: every value is checked whole, and
// anything not understood is refused with the reason.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis/calibration.h"

namespace halveron::cli {

struct CalibrateArguments {
  std::string deck;
  engine::CalibrationRequest request;  // codes with their ranges, records, weights, method, seed, jobs
  std::string obs;   // empty: the file the deck names after HALT
  std::string out;   // the calibrated deck
  std::string csv;
  std::string residuals;  // the CSV of every observation's misfit before and after
  std::string plot;
  int record = 5;    // the plotted quantity
  bool force = false;
};

// False, with the reason in `error`, for arguments that are not a valid calibrate command.
// `args` are the words after "calibrate".
bool parse_calibrate(const std::vector<std::string_view>& args, CalibrateArguments& a, std::string& error);

// The parts of the values, each exactly one number or it is refused.
std::optional<double> parse_number(std::string_view text);
std::optional<int> parse_record(std::string_view text);  // 1..40

}  // namespace halveron::cli
