#pragma once
// Moved to the engine, which the command line uses without Qt; the shell keeps its names.
#include "engine/deck/sensitivity_parameters.h"

namespace halveron::shell {
using engine::box_value;
using engine::kMaxSets;
using engine::kValuesPerSet;
using engine::parameter_file_text;
using engine::parameter_line;
using engine::SensitivitySet;
using engine::SensitivitySets;
using engine::read_for_dialog;
using engine::read_for_execution;
using engine::read_parameter_file;
using engine::shown_value;
using engine::unknown_code_message;
}  // namespace halveron::shell
