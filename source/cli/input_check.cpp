#include "cli/input_check.h"

#include <ostream>

#include "engine/network/network.h"

namespace halveron::cli {

bool inputs_pass(const engine::AnalysisInputs& inputs, const char* command, std::ostream& out, std::ostream& err,
                 int& status, engine::Study* study) {
  const engine::InputCheck check = engine::check_analysis_inputs(inputs, study);
  if (!check.error.empty()) {
    err << "halveron " << command << ": " << check.error << '\n';
    // A network where one deck is wanted is a wrong request; any other is an unreadable input.
    status = !inputs.networks && engine::is_network_path(inputs.deck_path) ? 2 : 1;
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
