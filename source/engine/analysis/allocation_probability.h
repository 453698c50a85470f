#pragma once
// The allocation held to a probability: the largest factor on the loads for which the chance
// that the DO falls below its standard anywhere is at most P when the rates are uncertain (the
// distributions of the uncertainty analysis).
//
// Monte Carlo (lhs, random): the samples are drawn once and every trial factor runs the same
// samples, so the share of failing samples can only grow with the factor. Each sample's own
// factor (the largest at which that sample meets the standard) is found by the deterministic
// allocation's search; the answer is the (floor(P*N) + 1)-th smallest of them, at which
// exactly as many samples fail as P allows at most. The first-order method instead finds the
// factor at which the DO margin's mean lies z(1 - P) of its first-order standard deviations
// above zero.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/analysis/uncertainty_analysis.h"
#include "engine/run/model_run.h"
#include "engine/study/study.h"

namespace halveron::engine {

struct ProbabilityCriterion {
  ParameterDistributions distributions;
  std::string distributions_name;  // as the report names the file
  double probability = 0.1;        // P: the chance of falling below the standard allowed, in (0, 1)
  UncertaintyMethod method = UncertaintyMethod::lhs;
  std::size_t runs = 1000;         // samples, Monte Carlo and Latin hypercube
  std::uint64_t seed = kDefaultSeed;
};

inline constexpr double kInterval = 1.96;  // standard errors each side: about 95 %

// What the probabilistic allocation found besides the factor: the probability reached, its
// standard error and the factors it allows. The load table names P and the standard error as
// the margin of safety that the factor holds implicitly.
struct ProbabilityOutcome {
  double probability = 0.0;  // P as asked
  UncertaintyMethod method = UncertaintyMethod::lhs;
  std::size_t samples = 0;   // Monte Carlo: samples drawn; first-order: runs per trial factor
  std::uint64_t seed = 0;
  std::size_t allowed_failing = 0;  // floor(P * N): the failing samples P allows at most
  // The probability of falling below the standard at the answer: Monte Carlo, the share of
  // the samples that fall below when run at it; first-order, P itself.
  double estimate = 0.0;
  std::size_t failing = 0;   // Monte Carlo: samples that fall below at the answer
  // Monte Carlo: sqrt(p (1 - p) / N) at the estimate p (NaN for the first-order method).
  double standard_error = std::numeric_limits<double>::quiet_NaN();
  // The factors at probabilities P - 1.96 SE and P + 1.96 SE (clamped to 0 and 1), read off the
  // same samples; -inf: not met at the minimum factor, +inf: still met at the maximum.
  double factor_low = std::numeric_limits<double>::quiet_NaN();
  double factor_high = std::numeric_limits<double>::quiet_NaN();
  double probability_low = 0.0, probability_high = 0.0;
  // Monte Carlo: the parameters' values of every sample, and each sample's own factor, in
  // sample order (-inf, +inf as above).
  SampleMatrix samples_drawn;
  std::vector<double> sample_factors;
  // First-order: the DO margin (smallest DO - standard) at the answer, its mean and standard
  // deviation.
  double margin_mean = 0.0, margin_sd = 0.0;
  std::vector<double> derivatives;  // first-order: d(margin)/d(change) per parameter at the answer
};

// The margin of a run that ends with errors: far below any standard, so it counts as failing.
inline constexpr double kFailedMargin = -1e6;

// A sample's changes, by unit of the study (a code qualified CODE@NAME only in the units it names).
using UnitChanges = std::vector<std::vector<ParameterChange>>;

// What the allocation hands the probabilistic search: one sample's own factor, and the margin
// of a sample at a factor, each run with the sample's changes.
struct SampleFactor {
  enum class End { inside, fails_at_minimum, holds_at_maximum } end = End::inside;
  double factor = 0.0;  // inside: the largest factor in the range at which the sample holds
};
struct ProbabilityTrials {
  UnitCodes codes;  // the parameters' codes, split by the study's units
  std::function<SampleFactor(const UnitChanges&)> own_factor;
  std::function<double(const UnitChanges&, double factor)> margin;  // kFailedMargin for a run that fails
  double min_factor = 0.0, max_factor = 0.0;
  int jobs = 0;
  Progress progress;  // on_progress(samples searched, samples in all); cancel stops the search
};

// The factor of a probabilistic allocation, or why there is none.
struct ProbabilitySearch {
  AnalysisStatus status = AnalysisStatus::ok;
  std::string message;  // with no answer: what the samples did at the end of the range
  SampleFactor::End end = SampleFactor::End::inside;  // with no answer: the end of the range that has none
  double factor = 0.0;
  std::string stopped;  // how the answer was found, in words
  ProbabilityOutcome outcome;
};

// The request's own faults (a probability outside (0, 1), too few runs); empty when none.
std::string check_probability(const ProbabilityCriterion& c);

ProbabilitySearch search_probability(const ProbabilityCriterion& c, const ProbabilityTrials& trials);

// A unit of a study by the names a qualified code may give it: its member's (a deck or a
// network) and its reach's (empty for a deck).
struct UnitName {
  std::string member, reach;
};

// The codes split by unit as the study's own split does (CODE every unit, CODE@MEMBER its
// units, CODE@REACH that reach in every member; general first, the most particular last).
// False, with `error`, for a name that is no unit's or both a member's and a reach's.
bool split_codes(const std::vector<UnitName>& units, const std::vector<std::string>& codes, UnitCodes& out,
                 std::string& error);

// The parameters' codes as the distributions name them, qualifiers included.
std::vector<std::string> parameter_codes(const ParameterDistributions& distributions);

// The run options of a trial with `changes`: the report's sections left unformatted.
RunOptions trial_options(std::vector<ParameterChange> changes);

// The report's lines of the probabilistic criterion: what it holds the factor to, and what
// the factor reaches; each line starts with two blanks.
std::string criterion_line(const ProbabilityCriterion& c);
std::string outcome_lines(const ProbabilityOutcome& o);

}  // namespace halveron::engine
