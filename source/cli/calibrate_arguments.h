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

// NAME=FILE: a file given for one member or reach of a study.
struct NamedFile {
  std::string name;
  std::string path;
};

struct CalibrateArguments {
  std::string deck;                 // the first input
  std::vector<std::string> inputs;  // every deck and network, in order
  engine::CalibrationRequest request;  // codes with their ranges, records, weights, method, seed, jobs
  std::string obs;   // empty: the file the deck names after HALT
  std::vector<NamedFile> obs_of;     // --obs NAME=FILE: a member's or reach's measured data
  std::string out;   // the calibrated deck
  std::vector<NamedFile> out_of;     // --out NAME=FILE: where a member's calibrated deck goes
  std::string out_dir;  // every member's calibrated deck, DECK.calibrated.dat (a network's .net too)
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

// True for a name of a member or reach (letters, digits, '_' and '-'), as NAME=FILE and
// CODE@NAME give it.
bool is_unit_name(std::string_view text);

}  // namespace halveron::cli
