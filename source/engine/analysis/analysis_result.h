#pragma once
// What every analysis hands back besides its values: whether it found an answer, why not in
// words, and how many model runs it took. The front ends print, draw or raise from these
// alone, so every analysis (uncertainty, calibration, allocation, sensitivity, networks)
// derives its result from this one.
//
// engine/analysis: the analyses made of many runs: uncertainty, calibration (least squares,
// fit statistics, fit metrics), allocation, and the CSV tables they write. In: a deck read once
// (engine/run) and a request; out: a result derived from AnalysisResult (this header).

#include <cstddef>
#include <string>

namespace halveron::engine {

enum class AnalysisStatus {
  ok,            // completed: the values are the answer
  bad_request,   // the request is wrong (an unknown code, an empty range, ...): nothing ran
  input_errors,  // the checker found errors in an input file: nothing ran
  deck_fails,    // the deck does not run as it stands
  no_answer,     // the analysis ran but the question has no answer in the range asked
  too_many_failures,  // too many of its runs ended with errors for the values to stand
  cancelled,     // the caller's cancel flag was set
};

struct AnalysisResult {
  AnalysisStatus status = AnalysisStatus::bad_request;
  std::string message;         // with any status but ok: what is wrong, in words
  std::size_t runs_made = 0;   // model runs made, failed ones included
  std::size_t runs_failed = 0; // of those, runs that ended with errors
  bool ok() const { return status == AnalysisStatus::ok; }
};

}  // namespace halveron::engine
