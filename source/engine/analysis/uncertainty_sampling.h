#pragma once
// Drawing the parameter values of an uncertainty analysis: every run's values are drawn
// before any run is made, from generators keyed by the seed and the parameter, so the
// sample is the same whatever the number of threads that later runs it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/deck/parameter_distributions.h"

namespace halveron::engine {

enum class SamplingMethod {
  lhs,     // Latin hypercube: each parameter's range cut into `runs` strata of equal probability, one draw in each
           // (of the truncated probability, for a truncated distribution)
  random,  // independent draws
};

// Runs by parameters, row by row.
struct SampleMatrix {
  std::size_t runs = 0, parameters = 0;
  std::vector<double> values;
  double at(std::size_t run, std::size_t k) const { return values[run * parameters + k]; }
  double& at(std::size_t run, std::size_t k) { return values[run * parameters + k]; }
};

// The parameter's value (per cent change or degrees) at cumulative probability u in (0, 1).
inline double parameter_quantile(const UncertainParameter& p, double u) { return quantile(p.distribution, u); }

// `runs` draws of every parameter of `distributions`, rearranged to its rank correlations
// (Iman-Conover). False, with the reason in `error`, when the runs are too few for the
// correlations to be imposed.
bool draw_samples(const ParameterDistributions& distributions, SamplingMethod method, std::size_t runs, std::uint64_t seed,
                  SampleMatrix& out, std::string& error);

// Spearman's rank correlation of two equally long series (ties share their mean rank);
// 0 when either is constant.
double rank_correlation(const std::vector<double>& x, const std::vector<double>& y);

// The partial rank correlation of each column with `y`: the correlation of the ranks of
// column k and of y once both are rid of their linear dependence on the other columns' ranks.
// A constant column gets 0 and is left out of the others' partials; NaN for every column
// when the ranks leave too few degrees of freedom (runs <= columns + 1) or are collinear.
std::vector<double> partial_rank_correlations(const std::vector<std::vector<double>>& columns, const std::vector<double>& y);

}  // namespace halveron::engine
