#pragma once
// The uncertainty analysis of a study (one deck, a network of reaches, several decks of one
// river): many runs, each changing every uncertain parameter at once (Monte Carlo or Latin
// hypercube), or the first-order error analysis from central differences, summarised per unit,
// junction and modelled quantity, and for the DO minimum over every unit.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/analysis/analysis_result.h"
#include "engine/analysis/profile_statistics.h"
#include "engine/analysis/standard.h"
#include "engine/run/model_run.h"
#include "engine/analysis/uncertainty_sampling.h"
#include "engine/deck/parameter_distributions.h"
#include "engine/study/study.h"

namespace halveron::engine {

inline constexpr std::uint64_t kDefaultSeed = 20261222;

enum class UncertaintyMethod { lhs, random, foea };

struct UncertaintyRequest {
  ParameterDistributions distributions;
  UncertaintyMethod method = UncertaintyMethod::lhs;
  std::size_t runs = 1000;  // Monte Carlo and Latin hypercube
  std::uint64_t seed = kDefaultSeed;
  int jobs = 0;  // threads; 0: one per core
  std::vector<Standard> standards;  // those of record 5 give the DO thresholds (a single deck)
  // A study's standards by unit (each unit's measured data); empty: `standards` for every unit.
  std::vector<std::vector<Standard>> unit_standards;
  int extra_record = 0;  // a plot record to summarise besides the modelled quantities (0: none)
  std::size_t memory_budget = kDefaultMemoryBudget;
};

// One summarised quantity: a plot record at junctions 1..points of one unit.
struct QuantityStatistics {
  int unit_index = 0;  // the study's unit
  int record = 0;
  std::string name, unit;
  bool modelled = true;  // false for the extra record, which the table leaves out
  std::vector<double> base;  // the deck as it is
  std::vector<CellSummary> cells;
};

struct RunOutcome {
  bool made = false;  // false for runs a cancel kept from starting
  bool ok = false;
  float do_minimum = 0, do_minimum_mile = 0;
  int do_minimum_unit = 0;  // the unit of the study where it lies
  std::uint32_t below_standard = 0;  // bit k: the DO minimum within DO standard k's reach is below it
};

struct DistributionSummary {
  double mean = 0, sd = 0;
  std::array<double, kQuantileLevels.size()> quantile{};
};

// A DO standard and how often the lowest DO within its reach falls below it.
struct StandardOutcome {
  Standard standard;
  int unit_index = 0;  // the study's unit whose measured data gives it
  double probability = 0;
};

struct ParameterEffect {
  std::size_t parameter = 0;  // index into the request's uncertain parameters
  double rank_correlation = 0;  // Monte Carlo: Spearman's, with the DO minimum
  double partial_rank_correlation = 0;  // Monte Carlo: with the other parameters' ranks held (NaN: not defined)
  double variance_share = 0;    // first-order analysis: share of the DO minimum's variance
  double derivative = 0;        // first-order analysis: d(DO minimum)/d(change)
};

// The status says why an analysis stopped: bad_request (nothing ran), deck_fails (the deck's
// own run ended with errors), cancelled, too_many_failures (more than half the runs failed;
// exactly half still stands). Whatever ran is summarised all the same.
struct UncertaintyResult : AnalysisResult {
  UncertaintyMethod method = UncertaintyMethod::lhs;
  std::uint64_t seed = 0;
  std::size_t runs_requested = 0;
  bool exact_quantiles = true;  // false: quantiles of the profiles from the sketch

  RunResult base;                  // the deck as it is, profiles kept (a study: its first unit's)
  std::vector<RunResult> unit_bases;   // a study: every unit's base run, by unit
  std::vector<std::string> unit_names;  // a study: its units' names ("JULY", "MILL", "JULY/MILL")
  // The columns that name a row's unit in the tables: `deck` with several members, `reach`
  // with networks (neither for a single deck).
  bool deck_column = false, reach_column = false;
  std::vector<std::string> unit_decks, unit_reaches;  // the values of those columns, by unit
  SampleMatrix samples;            // every run's parameter values, in run order
  std::vector<RunOutcome> outcomes;  // per run
  std::vector<QuantityStatistics> quantities;
  bool has_do = false;
  // Junctions whose DO the deck fixes: left out of the DO minimum and of the reaches'
  // minima, which they would otherwise decide without any uncertainty.
  std::vector<int> fixed_do_junctions;
  std::vector<std::vector<int>> unit_fixed_do;  // a study: by unit
  DistributionSummary do_minimum;
  std::vector<StandardOutcome> standards;  // the DO standards, in file order
  std::vector<ParameterEffect> effects;    // ranked: largest |rank correlation| or share first
};

// Runs the analysis on `study`; the parameters' codes may name units (CODE@NAME). Cancelling
// keeps the runs made so far in the statistics.
UncertaintyResult analyse_uncertainty(const Study& study, const UncertaintyRequest& request, const Progress& progress = {});
// The same on a single deck.
UncertaintyResult analyse_uncertainty(const Deck& deck, const UncertaintyRequest& request, const Progress& progress = {});

// The first-order variance of an output with derivatives `d` by the parameters of
// `distributions`, whose standard deviations are `sd`: the parameters' own variances and, for
// correlated pairs, their covariance (the rank correlation standing in for the linear one).
double first_order_variance(const ParameterDistributions& distributions, const std::vector<double>& d,
                            const std::vector<double>& sd);

// The summarised records of a run that modelled `modelled` (plot records 1..13 of its groups).
std::vector<int> modelled_records(const std::array<bool, 14>& modelled);

// The name and unit of a summarised record in the table.
std::string quantity_name(int record);
std::string quantity_unit(int record, const std::string& cons_code);

// The command line's CSV names (river_mile, cbod, ...) that the package's tables give under
// the plot records' own names (mile, carbonaceous_bodu, ...): users' CSV files keep theirs.
std::vector<std::pair<std::string, std::string>> package_names();

}  // namespace halveron::engine
