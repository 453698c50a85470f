#pragma once
// The gate every analysis passes before its first model run: the deck, its measured-data file
// and the analysis' own input files checked by the deck checker. An error in any of them stops
// the analysis with nothing run and nothing written; warnings let it go on and are shown once.
// The command line, the execution (sensitivity runs), the desktop dialogs and the Python
// package all call check_analysis_inputs, so every front end stops on the same findings.
// An analysis over a study (engine/study/study.h) gives every deck and network of it here and
// takes the study the gate read back.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/check/findings.h"

namespace halveron::engine {

class Study;

struct AnalysisInputs {
  std::string deck_path;      // the deck's (or network's) file; empty for a deck held only as text
  std::vector<std::string> more_paths;  // a study's further decks and networks, after deck_path
  std::string base_folder;    // where relative paths start; empty: they must be absolute
  bool networks = false;      // a network of reaches is accepted (the analysis runs a study)
  // Measured data given per study member or reach (NAME=FILE) instead of the deck's own.
  std::vector<std::pair<std::string, std::string>> measured_of;
  std::optional<std::string> deck_text;  // the deck as the analysis runs it; none: read from deck_path
  std::string measured;       // a measured-data file given instead of the deck's own; empty: the
                              // one the deck names after HALT, when there is one
  bool with_measured = true;  // false: the analysis does not read measured data at all
  std::string distributions;  // the parameter distributions file of an uncertainty analysis
  bool parameter_sets = false;  // the sensitivity parameter file (DECK.sen) is read too
};

struct InputCheck {
  std::vector<Finding> findings;  // of every input, deck first, each file in line order
  std::string error;              // an input given that cannot be read; empty when all were read
  bool passed() const;            // read, and no finding is an error
  std::vector<Finding> errors() const;
  std::vector<Finding> warnings() const;
};

// With `study` given, the study the inputs make is kept there when the check passed.
InputCheck check_analysis_inputs(const AnalysisInputs& inputs, Study* study = nullptr);

// One line per finding, "FILE:LINE:COLUMN: error|warning: message", each ended by '\n'.
std::string finding_lines(const std::vector<Finding>& findings);

// The closing line of a refusal: "the check of the inputs found N error(s): nothing was run".
std::string refusal_line(const InputCheck& check);

}  // namespace halveron::engine
