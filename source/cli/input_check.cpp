#include "cli/input_check.h"

#include <ostream>

namespace halveron::cli {

bool inputs_pass(const engine::AnalysisInputs& inputs, const char* command, std::ostream& out, std::ostream& err,
                 int& status) {
  const engine::InputCheck check = engine::check_analysis_inputs(inputs);
  if (!check.error.empty()) {
    err << "halveron " << command << ": " << check.error << '\n';
    status = 1;
    return false;
  }
  if (!check.passed()) {
    err << engine::finding_lines(check.findings) << "halveron " << command << ": " << engine::refusal_line(check) << '\n';
    status = 1;
    return false;
  }
  out << engine::finding_lines(check.findings);
  return true;
}

}  // namespace halveron::cli
