// The points of a global sensitivity analysis: Morris trajectories on a grid of probabilities
// and Saltelli's matrices on a Sobol sequence, mapped through each parameter's quantiles.

#include <algorithm>
#include <boost/random/mersenne_twister.hpp>
#include <boost/random/seed_seq.hpp>
#include <boost/random/sobol.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <cmath>
#include <numeric>

#include "engine/analysis/global_sensitivity.h"

namespace halveron::engine {

namespace {

// Boost's generators are the same code everywhere, so a seed gives the same points everywhere.
using Generator = boost::random::mt19937_64;
constexpr std::size_t kMostCandidates = 1000;

Generator stream(std::uint64_t seed, std::uint32_t k) {
  boost::random::seed_seq seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32), k, 0x47534131u};
  return Generator(seq);
}

std::size_t pick(Generator& rng, std::size_t low, std::size_t high) {
  return boost::random::uniform_int_distribution<std::size_t>(low, high)(rng);
}

// ---- Morris ----

// A trajectory: P+1 points on the grid (levels 0..L-1), each after the first moving one
// parameter by half the levels, up when there is room above and down otherwise.
struct Trajectory {
  std::vector<int> levels;          // (P+1) x P, row by row
  std::vector<std::size_t> moved;   // P: the parameter moved to reach point m+1
};

Trajectory random_trajectory(std::size_t parameters, int levels, Generator& rng) {
  Trajectory t;
  const int jump = levels / 2;
  std::vector<int> at(parameters);
  for (int& level : at) level = static_cast<int>(pick(rng, 0, static_cast<std::size_t>(levels - 1)));
  t.moved.resize(parameters);
  std::iota(t.moved.begin(), t.moved.end(), std::size_t{0});
  for (std::size_t i = parameters; i > 1; --i) std::swap(t.moved[i - 1], t.moved[pick(rng, 0, i - 1)]);
  t.levels = at;
  for (std::size_t k : t.moved) {
    at[k] += at[k] + jump <= levels - 1 ? jump : -jump;
    t.levels.insert(t.levels.end(), at.begin(), at.end());
  }
  return t;
}

// Campolongo's spread of two trajectories: the sum of the distances between their points.
double distance(const Trajectory& a, const Trajectory& b, std::size_t parameters) {
  double sum = 0;
  for (std::size_t i = 0; i <= parameters; ++i) {
    for (std::size_t j = 0; j <= parameters; ++j) {
      double squares = 0;
      for (std::size_t k = 0; k < parameters; ++k) {
        const double d = a.levels[i * parameters + k] - b.levels[j * parameters + k];
        squares += d * d;
      }
      sum += std::sqrt(squares);
    }
  }
  return sum;
}

// Of the candidates, the `keep` farthest apart: the one adding least to the sum of squared
// spreads is dropped until `keep` are left (a greedy form of Campolongo's selection).
std::vector<Trajectory> farthest_apart(std::vector<Trajectory> candidates, std::size_t keep, std::size_t parameters) {
  const std::size_t m = candidates.size();
  std::vector<double> d2(m * m, 0.0), contribution(m, 0.0);
  for (std::size_t a = 0; a < m; ++a) {
    for (std::size_t b = a + 1; b < m; ++b) {
      const double d = distance(candidates[a], candidates[b], parameters);
      d2[a * m + b] = d2[b * m + a] = d * d;
      contribution[a] += d * d;
      contribution[b] += d * d;
    }
  }
  std::vector<bool> kept(m, true);
  for (std::size_t left = m; left > keep; --left) {
    std::size_t worst = m;
    for (std::size_t a = 0; a < m; ++a) {
      if (kept[a] && (worst == m || contribution[a] < contribution[worst])) worst = a;
    }
    kept[worst] = false;
    for (std::size_t a = 0; a < m; ++a) contribution[a] -= d2[a * m + worst];
  }
  std::vector<Trajectory> out;
  for (std::size_t a = 0; a < m; ++a) {
    if (kept[a]) out.push_back(std::move(candidates[a]));
  }
  return out;
}

void morris_plan(const SensitivityRequest& request, SensitivityPlan& plan) {
  const std::size_t np = request.distributions.parameters.size();
  const std::size_t n = request.runs == 0 ? kDefaultTrajectories : request.runs;
  const int levels = request.levels;
  // The parameters' values at the grid's levels, each computed once.
  std::vector<double> value(np * static_cast<std::size_t>(levels));
  for (std::size_t k = 0; k < np; ++k) {
    for (int l = 0; l < levels; ++l) {
      const double p = kGridEndProbability + (1 - 2 * kGridEndProbability) * l / (levels - 1);
      value[k * static_cast<std::size_t>(levels) + static_cast<std::size_t>(l)] =
          parameter_quantile(request.distributions.parameters[k], p);
    }
  }
  Generator rng = stream(request.seed, 0);
  std::vector<Trajectory> trajectories;
  // Ten candidates a trajectory, at most a thousand: the selection weighs every pair.
  const std::size_t candidates = request.spread ? std::max(n, std::min(10 * n, kMostCandidates)) : n;
  for (std::size_t t = 0; t < candidates; ++t) trajectories.push_back(random_trajectory(np, levels, rng));
  if (request.spread) trajectories = farthest_apart(std::move(trajectories), n, np);

  const double delta = static_cast<double>(levels) / (2.0 * (levels - 1));
  plan.points.runs = n * (np + 1);
  plan.points.parameters = np;
  plan.points.values.reserve(plan.points.runs * np);
  for (const Trajectory& t : trajectories) {
    for (std::size_t m = 0; m <= np; ++m) {
      for (std::size_t k = 0; k < np; ++k) {
        const auto level = static_cast<std::size_t>(t.levels[m * np + k]);
        plan.points.values.push_back(value[k * static_cast<std::size_t>(levels) + level]);
      }
      if (m == 0) {
        plan.moves.push_back({});
        continue;
      }
      const std::size_t k = t.moved[m - 1];
      const bool up = t.levels[m * np + k] > t.levels[(m - 1) * np + k];
      plan.moves.push_back({k, up ? delta : -delta});
    }
  }
}

// ---- Sobol ----

// Saltelli's rows of one sample: A, B, A with B's column i, B with A's column i.
void saltelli_rows(const std::vector<double>& a, const std::vector<double>& b, bool second_order, std::vector<double>& out) {
  out.insert(out.end(), a.begin(), a.end());
  out.insert(out.end(), b.begin(), b.end());
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t at = out.size();
    out.insert(out.end(), a.begin(), a.end());
    out[at + i] = b[i];
  }
  if (!second_order) return;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t at = out.size();
    out.insert(out.end(), b.begin(), b.end());
    out[at + i] = a[i];
  }
}

void sobol_plan(const SensitivityRequest& request, SensitivityPlan& plan) {
  const std::vector<UncertainParameter>& parameters = request.distributions.parameters;
  const std::size_t np = parameters.size();
  const std::size_t n = request.runs == 0 ? kDefaultSobolSamples : request.runs;
  // A random digital shift (each coordinate's bits flipped by a seeded mask) keeps the
  // sequence's balance and makes every seed an independent replicate.
  boost::random::sobol sequence(2 * np);
  Generator rng = stream(request.seed, 0);
  std::vector<std::uint64_t> shift(2 * np);
  for (std::uint64_t& s : shift) s = rng();
  plan.points.runs = n * (request.second_order ? 2 * np + 2 : np + 2);
  plan.points.parameters = np;
  plan.points.values.reserve(plan.points.runs * np);
  std::vector<double> a(np), b(np);
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t d = 0; d < 2 * np; ++d) {
      // The top 53 bits, centred in their interval: never 0 or 1.
      const double u = (static_cast<double>((sequence() ^ shift[d]) >> 11) + 0.5) * 0x1p-53;
      (d < np ? a[d] : b[d - np]) = parameter_quantile(parameters[d % np], u);
    }
    saltelli_rows(a, b, request.second_order, plan.points.values);
  }
}

}  // namespace

std::size_t sensitivity_runs(const SensitivityRequest& request) {
  const std::size_t np = request.distributions.parameters.size();
  if (request.method == SensitivityMethod::morris) return (request.runs == 0 ? kDefaultTrajectories : request.runs) * (np + 1);
  return (request.runs == 0 ? kDefaultSobolSamples : request.runs) * (request.second_order ? 2 * np + 2 : np + 2);
}

std::string request_problem(const SensitivityRequest& request) {
  const ParameterDistributions& d = request.distributions;
  if (d.parameters.empty()) return "no parameters to vary";
  if (!d.correlations.empty()) {
    return "the indices assume independent parameters; remove the correlation of " + d.parameters[d.correlations[0].first].code +
           " and " + d.parameters[d.correlations[0].second].code + " (line " + std::to_string(d.correlations[0].line) + ")";
  }
  if (request.quantity < kDoMinimumQuantity || request.quantity > kRecords) return "the quantity is the DO minimum or a plot record 1 to 40";
  if (request.method == SensitivityMethod::morris) {
    if (request.levels < 2 || request.levels > 100 || request.levels % 2 != 0) return "the levels are an even number from 2 to 100";
    if (request.runs == 1) return "at least 2 trajectories are needed";
  } else {
    if (request.runs == 1) return "at least 2 samples are needed";
    // The tables of the Sobol sequence hold 3667 dimensions, two per parameter.
    if (2 * d.parameters.size() > 3667) return "at most 1833 parameters";
  }
  return {};
}

SensitivityPlan sensitivity_plan(const SensitivityRequest& request) {
  SensitivityPlan plan;
  if (request.method == SensitivityMethod::morris) morris_plan(request, plan);
  else sobol_plan(request, plan);
  return plan;
}

}  // namespace halveron::engine
