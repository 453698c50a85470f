#pragma once
// The calibrated decks of a calibration of several decks or networks: where each goes (its
// --out NAME=FILE, else DIR/DECK.calibrated.dat of --out-dir), a network's as a network file
// naming each reach's calibrated deck beside it, and their texts.

#include <string>
#include <vector>

#include "cli/calibrate_arguments.h"
#include "engine/analysis/calibration.h"
#include "engine/files/new_file.h"
#include "engine/study/study.h"

namespace halveron::cli {

struct CalibratedFile {
  int member = 0;
  int unit = -1;      // the unit whose deck it is; -1: the network file of a network member
  std::string path;   // absolute
  std::string shown;  // as the printout names it (from the words given)
};

// Every calibrated file the arguments ask for, in the order of the members (a network's file
// before its reaches' decks). False, with the reason, for a NAME that is no deck or network of
// the study, or two files of one name.
bool plan_calibrated(const engine::Study& study, const CalibrateArguments& a, std::vector<CalibratedFile>& plan,
                     std::string& error);

// False, with the reason, when a unit's deck cannot hold the change of a code fitted in it.
bool can_write_calibrated(const engine::Study& study, const std::vector<CalibratedFile>& plan,
                          const std::vector<engine::FitParameter>& parameters, std::string& error);

// Stages every planned file in `files`; `notes` tell of codes without cards and of rounding.
bool stage_calibrated(const engine::Study& study, const std::vector<CalibratedFile>& plan,
                      const engine::CalibrationResult& result, bool force, engine::OutputFiles& files,
                      std::vector<std::string>& notes, std::string& error);

// "Calibrated decks:" and a line per file, a network's reaches indented under it.
std::string calibrated_lines(const engine::Study& study, const std::vector<CalibratedFile>& plan);

}  // namespace halveron::cli
