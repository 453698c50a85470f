#pragma once
// What the analysis dialogs edit: the engine's request of each analysis and the files its
// results go to, as plain data, and their lines in the deck's settings file.

#include <optional>
#include <string>
#include <vector>

#include "engine/analysis/allocation.h"
#include "engine/analysis/calibration.h"
#include "engine/analysis/uncertainty_analysis.h"
#include "shell/analysis_settings.h"

namespace halveron::shell {

struct UncertaintyForm {
  engine::UncertaintyRequest request;  // the uncertain parameters, method, runs, seed
  std::string csv, samples;            // the statistics and samples tables; empty: not written
};

struct CalibrationForm {
  engine::CalibrationRequest request;  // the codes with their ranges, method, seed
  std::string obs;                     // the measured data; empty: the file named after HALT
  std::string out, csv;                // the calibrated deck and the table of fitted values
};

struct AllocationForm {
  engine::AllocationRequest request;  // loads, rule, margin of safety, factor range
  bool file_standards = false;         // the DO standards of the measured-data file, not one value
  std::optional<float> standard;       // the one value for the whole river, mg/L
  // Held to a probability: the distributions file (relative: in the deck's folder) and the
  // criterion's probability, method, samples and seed (its distributions read at the run).
  bool by_probability = false;
  std::string spec;
  engine::ProbabilityCriterion criterion;
  std::string out, csv;                // the allocated deck and the table of loads
  std::string tmdl;                    // the permit's load table
};

// One line of an uncertainty parameter as the distributions file writes it: "CODE DIST A B [C] [[LO HI]]".
std::string parameter_line(const engine::UncertainParameter& p);

void store(const UncertaintyForm& form, AnalysisSettings& s);
void store(const CalibrationForm& form, AnalysisSettings& s);
void store(const AllocationForm& form, AnalysisSettings& s);

// The form's fields from the settings; a field with no line, or a bad one, keeps its value.
void load(const AnalysisSettings& s, UncertaintyForm& form);
void load(const AnalysisSettings& s, CalibrationForm& form);
void load(const AnalysisSettings& s, AllocationForm& form);

// A raw concentration of the removal rule as the command line's --raw takes it: LABEL=MG_L
// (every group) or LABEL=GROUP:MG_L; and back.
std::optional<engine::RawConcentration> raw_of(const std::string& text);
std::string raw_text(const engine::RawConcentration& raw);

// The parameters of distribution lines; nullopt, with the messages, for a bad line.
std::optional<engine::ParameterDistributions> distributions_of(const std::vector<std::string>& lines, std::vector<std::string>& errors);

}  // namespace halveron::shell
