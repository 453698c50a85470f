#pragma once
// Global sensitivity of one model output to parameters that all vary at once: Morris screening
// by elementary effects along random trajectories of a grid, and Sobol first-order and total
// indices from Saltelli's sampling on a digitally shifted Sobol sequence. Every point is drawn
// before any run, in the quantiles of the file of parameter distributions, so a seed gives the
// same indices on any number of threads.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis/analysis_result.h"
#include "engine/analysis/uncertainty_analysis.h"
#include "engine/analysis/uncertainty_sampling.h"
#include "engine/deck/parameter_distributions.h"
#include "engine/run/model_run.h"
#include "engine/study/study.h"

namespace halveron::engine {

enum class SensitivityMethod { morris, sobol };

inline constexpr std::size_t kDefaultTrajectories = 20;
inline constexpr std::size_t kDefaultSobolSamples = 1024;
inline constexpr int kDefaultLevels = 4;
inline constexpr std::size_t kDefaultBootstrap = 200;
inline constexpr int kDoMinimumQuantity = 0;  // the quantity that is the DO minimum of a run
// The Morris grid's ends in probability: finite for every distribution, also the unbounded ones.
inline constexpr double kGridEndProbability = 0.001;

struct SensitivityRequest {
  ParameterDistributions distributions;  // independent: correlations are refused
  SensitivityMethod method = SensitivityMethod::sobol;
  std::size_t runs = 0;  // N: trajectories (Morris) or base samples (Sobol); 0: the method's default
  int levels = kDefaultLevels;  // Morris: an even number of grid levels
  bool spread = false;          // Morris: the N farthest apart of 10 N (at most 1000) candidates
  bool second_order = false;    // Sobol: pairwise indices too, N(2P+2) runs
  std::size_t bootstrap = kDefaultBootstrap;  // Sobol: resamples of the 95 % intervals; 0: none
  std::uint64_t seed = kDefaultSeed;
  int jobs = 0;      // threads; 0: one per core. The indices do not depend on it
  int quantity = kDoMinimumQuantity;  // or a plot record 1..40, at every junction
};

// The model the analysis varies: a study (a deck, networks of reaches, several decks), or
// anything else that turns a point into outputs (a test function).
class SensitivityModel {
 public:
  virtual ~SensitivityModel() = default;
  // The outputs of one run: 1 for the DO minimum, one per junction for a record.
  virtual std::size_t outputs() const = 0;
  // Runs every row of `points` (the parameters' values in their units) into
  // out[row * outputs() + k], NaN throughout for a run that ended with errors; on the threads
  // the caller asks for. Returns the rows run, fewer only when cancelled.
  virtual std::size_t evaluate(const SampleMatrix& points, std::span<float> out, int jobs, const Progress& progress) = 0;
};

struct ParameterIndices {
  // Morris, in the output's unit per unit of the grid (its whole range is 1)
  double mu_star = 0, mu = 0, sigma = 0;
  // Sobol, with the bootstrap's 95 % intervals (NaN without a bootstrap)
  double s1 = 0, s1_low = 0, s1_high = 0;
  double st = 0, st_low = 0, st_high = 0;
};

// The indices of one output: the DO minimum, or a record at one junction.
struct OutputIndices {
  int unit = 0;            // the study's unit of the junction
  int junction = 0;        // 0 for the DO minimum
  double river_mile = 0;   // of the junction
  double variance = 0;     // of the output over the sample
  std::vector<ParameterIndices> parameters;  // in the order of the distributions file
  std::vector<double> second_order;          // P x P, row by row, with --second-order; NaN on the diagonal
};

struct SensitivityResult : AnalysisResult {
  SensitivityMethod method = SensitivityMethod::sobol;
  std::uint64_t seed = 0;
  int quantity = kDoMinimumQuantity;
  std::string quantity_name, unit;
  std::string title;             // of the deck (a study: of its first unit)
  // A study's units, as the uncertainty analysis names them; the columns `deck` (several
  // members) and `reach` (networks) name an output's unit in the CSV.
  std::vector<std::string> unit_names, unit_decks, unit_reaches;
  bool deck_column = false, reach_column = false;
  std::size_t samples = 0;       // N asked for
  std::size_t samples_used = 0;  // base samples or trajectories whose runs all ended cleanly
  std::vector<std::string> codes;  // the parameters, in file order
  std::vector<OutputIndices> outputs;

  // The parameters of an output from most to least important (mu* or ST).
  std::vector<std::size_t> ranking(const OutputIndices& output) const;
  // The output the summary shows: the only one, or the junction whose quantity varies most.
  const OutputIndices* headline() const;
};

// The runs the request takes: N(P+1) for Morris, N(P+2) or N(2P+2) for Sobol.
std::size_t sensitivity_runs(const SensitivityRequest& request);

// A Morris row's move from the row before it: the parameter moved and the step on the grid
// (+-delta); a trajectory's first row has step 0.
struct MorrisMove {
  std::size_t parameter = 0;
  double step = 0;
};

// The points of every run, row by row in run order, all drawn before any run. Morris:
// trajectory after trajectory, P+1 rows each, with their moves. Sobol: sample after sample,
// the rows A, B, A with column i of B for each i, then (second order) B with column i of A.
struct SensitivityPlan {
  SampleMatrix points;
  std::vector<MorrisMove> moves;  // Morris, per row
};
SensitivityPlan sensitivity_plan(const SensitivityRequest& request);

// Why the request cannot be analysed (no parameters, correlations, an odd grid, ...); empty
// when it can.
std::string request_problem(const SensitivityRequest& request);

// The analysis of `model`. The result names no junctions: the caller's model knows them.
SensitivityResult analyse_sensitivity(SensitivityModel& model, const SensitivityRequest& request,
                                      const Progress& progress = {});

// The analysis of a study: its own run first (the junctions, whether it models DO), then the
// sample; the parameters' codes may name units (CODE@NAME). The DO minimum is the study's, over
// every unit; a record is one output per junction of every unit. The deck checker is the front
// end's business, before it calls this.
SensitivityResult analyse_sensitivity(const Study& study, const SensitivityRequest& request, const Progress& progress = {});
// The same on a single deck.
SensitivityResult analyse_sensitivity(const Deck& deck, const SensitivityRequest& request, const Progress& progress = {});

std::string_view method_name(SensitivityMethod method);

}  // namespace halveron::engine
