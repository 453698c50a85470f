/*
 * Draws the runs-by-parameters sample of an uncertainty analysis and measures how strongly its
 * columns go with a result. draw_samples fills the matrix one column at a time, each from its own
 * generator stream, and only then, where correlations are given, reorders the values inside each
 * column. Reordering must come last because it permutes finished draws and leaves their values
 * unchanged. The two correlation measures look at ranks alone, so the size of an outlier does not
 * matter to them. Nothing is kept between calls; the seed alone decides the random numbers.
 */
#include "engine/analysis/uncertainty_sampling.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/LU>
#include <algorithm>
#include <boost/math/distributions/normal.hpp>
#include <boost/random/mersenne_twister.hpp>
#include <boost/random/seed_seq.hpp>
#include <boost/random/uniform_01.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

namespace halveron::engine {

namespace {

// Boost's generators and distributions are the same code on every platform, unlike the
// standard library's distributions, so a seed gives the same sample everywhere.
using Generator = boost::random::mt19937_64;

// Stream k of the seed: parameter k draws from stream k, the correlation scores of column
// k from stream parameters + k.
Generator stream(std::uint64_t seed, std::size_t k) {
  // seed_seq takes 32-bit words, so the 64-bit seed goes in as two halves with the stream number
  // beside them. Changing any of the four words changes every sample drawn from a given seed.
  boost::random::seed_seq seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                              static_cast<std::uint32_t>(k), 0x48414c56u};
  return Generator(seq);
}

// Walks from the end and swaps each place with a pick at or below it, itself included, which makes
// all orders equally likely. Three entries take two picks, from 0..2 and then 0..1. The generator
// is taken by reference so that later draws continue after the shuffle's.
template <typename Rng>
void shuffle(std::vector<std::size_t>& v, Rng& rng) {
  for (std::size_t i = v.size(); i > 1; --i) {
    boost::random::uniform_int_distribution<std::size_t> pick(0, i - 1);
    std::swap(v[i - 1], v[pick(rng)]);
  }
}

// The generator comes by value: the column owns its stream, and no other column's draws depend on
// how many numbers are used here.
std::vector<double> column_draws(const UncertainParameter& p, SamplingMethod method, std::size_t runs, Generator rng) {
  boost::random::uniform_01<double> unit;
  std::vector<double> out(runs);
  std::vector<std::size_t> strata(runs);
  std::iota(strata.begin(), strata.end(), std::size_t{0});
  // Unshuffled, run 0 would take the lowest stratum of every parameter and all the columns would
  // rise together.
  if (method == SamplingMethod::lhs) shuffle(strata, rng);
  for (std::size_t i = 0; i < runs; ++i) {
    double u = unit(rng);
    // Moves u into the run's own stratum: with 4 runs, stratum 2 and u = 0.5 this gives 2.5 / 4 =
    // 0.625, inside 0.5 to 0.75.
    if (method == SamplingMethod::lhs) u = (static_cast<double>(strata[i]) + u) / static_cast<double>(runs);
    out[i] = quantile(p.distribution, u);  // kept off 0 and 1, where quantiles are infinite
  }
  return out;
}

// Ranks 0..n-1 of the values, ties in index order.
std::vector<std::size_t> ranks_of(const Eigen::VectorXd& v) {
  std::vector<std::size_t> order(static_cast<std::size_t>(v.size()));
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return v(static_cast<Eigen::Index>(a)) < v(static_cast<Eigen::Index>(b));
  });
  std::vector<std::size_t> rank(order.size());
  // Inverts the sort order: the values 30, 10, 20 sort as indices 1, 2, 0, so their ranks are 2,
  // 0, 1.
  for (std::size_t r = 0; r < order.size(); ++r) rank[order[r]] = r;
  return rank;
}

// Ranks 0..n-1 of the values, ties sharing their mean rank.
std::vector<double> mean_ranks(const std::vector<double>& v) {
  std::vector<std::size_t> order(v.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
  std::vector<double> rank(v.size());
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]]) ++j;
    // Entries i to j of the sorted order are equal and share the middle rank: 5, 7, 7, 9 get 0,
    // 1.5, 1.5, 3. The sum of the ranks stays that of 0..n-1, which rank_correlation needs for its
    // centre.
    const double mean = (static_cast<double>(i) + static_cast<double>(j)) / 2.0;
    for (std::size_t k = i; k <= j; ++k) rank[order[k]] = mean;
    i = j + 1;
  }
  return rank;
}

// Iman-Conover: normal scores in independent random orders are mixed by the Cholesky factors
// so that their correlation becomes the target; each sample column then takes the rank order
// of its score column, which keeps every marginal exactly as drawn.
bool impose_correlations(const ParameterDistributions& distributions, std::uint64_t seed, SampleMatrix& m, std::string& error) {
  const auto n = static_cast<Eigen::Index>(m.runs), p = static_cast<Eigen::Index>(m.parameters);
  // Pairs without a given correlation keep the 0 of the identity, so they are steered towards no
  // correlation rather than left to chance.
  Eigen::MatrixXd target = Eigen::MatrixXd::Identity(p, p);
  for (const RankCorrelation& c : distributions.correlations) {
    target(static_cast<Eigen::Index>(c.first), static_cast<Eigen::Index>(c.second)) = c.rho;
    target(static_cast<Eigen::Index>(c.second), static_cast<Eigen::Index>(c.first)) = c.rho;
  }
  boost::math::normal standard;
  Eigen::VectorXd scores(n);
  // Dividing by n + 1 keeps the probabilities off 0 and 1, where the normal quantile is infinite:
  // 3 runs use 0.25, 0.5 and 0.75.
  for (Eigen::Index i = 0; i < n; ++i) scores(i) = boost::math::quantile(standard, static_cast<double>(i + 1) / static_cast<double>(n + 1));
  Eigen::MatrixXd r(n, p);
  for (Eigen::Index k = 0; k < p; ++k) {
    // These streams lie after those of the draws, so adding correlations to a file changes the
    // order of the values and not the values.
    Generator rng = stream(seed, m.parameters + static_cast<std::size_t>(k));
    std::vector<std::size_t> order(m.runs);
    std::iota(order.begin(), order.end(), std::size_t{0});
    shuffle(order, rng);
    for (Eigen::Index i = 0; i < n; ++i) r(i, k) = scores(static_cast<Eigen::Index>(order[static_cast<std::size_t>(i)]));
  }
  const Eigen::MatrixXd centred = r.rowwise() - r.colwise().mean();
  // Independent shuffles of a finite sample still correlate a little by chance. That correlation
  // is measured here so that the mixing can take it out.
  Eigen::MatrixXd cov = centred.transpose() * centred / static_cast<double>(n - 1);
  const Eigen::VectorXd sd = cov.diagonal().cwiseSqrt();
  const Eigen::MatrixXd actual = cov.cwiseQuotient(sd * sd.transpose());
  Eigen::LLT<Eigen::MatrixXd> want(target), have(actual);
  if (want.info() != Eigen::Success || have.info() != Eigen::Success) {
    error = "too few runs to impose the correlations";
    return false;
  }
  // With actual = Q Q' and target = P P', the matrix s = P Q^-1 turns the one correlation into the
  // other. Runs are the rows of r, hence the product with the transpose of s. Every column of r
  // holds the same scores, so their equal spread does not disturb the result.
  const Eigen::MatrixXd q_inverse = have.matrixL().solve(Eigen::MatrixXd::Identity(p, p));
  const Eigen::MatrixXd s = Eigen::MatrixXd(want.matrixL()) * q_inverse;
  const Eigen::MatrixXd mixed = r * s.transpose();
  for (Eigen::Index k = 0; k < p; ++k) {
    std::vector<double> sorted(m.runs);
    for (std::size_t i = 0; i < m.runs; ++i) sorted[i] = m.at(i, static_cast<std::size_t>(k));
    std::sort(sorted.begin(), sorted.end());
    const std::vector<std::size_t> rank = ranks_of(mixed.col(k));
    // The run with the lowest mixed score gets the lowest draw, and so on upwards. Values only
    // change places, so the Latin hypercube strata stay filled; the rank correlations come near
    // the targets, not exactly onto them.
    for (std::size_t i = 0; i < m.runs; ++i) m.at(i, static_cast<std::size_t>(k)) = sorted[rank[i]];
  }
  return true;
}

}  // namespace

// When this returns false, `out` holds the draws in their uncorrelated order.
bool draw_samples(const ParameterDistributions& distributions, SamplingMethod method, std::size_t runs, std::uint64_t seed,
                  SampleMatrix& out, std::string& error) {
  out.runs = runs;
  out.parameters = distributions.parameters.size();
  out.values.assign(runs * out.parameters, 0.0);
  for (std::size_t k = 0; k < out.parameters; ++k) {
    std::vector<double> column = column_draws(distributions.parameters[k], method, runs, stream(seed, k));
    for (std::size_t i = 0; i < runs; ++i) out.at(i, k) = column[i];
  }
  if (distributions.correlations.empty()) return true;
  // Centring takes one degree of freedom from the scores, so p columns need at least p + 1 runs to
  // be independent; one more is asked for. Five parameters need 7 runs.
  if (runs <= out.parameters + 1) {
    error = "too few runs to impose the correlations (at least " + std::to_string(out.parameters + 2) + ")";
    return false;
  }
  return impose_correlations(distributions, seed, out, error);
}

double rank_correlation(const std::vector<double>& x, const std::vector<double>& y) {
  const std::size_t n = std::min(x.size(), y.size());
  if (n < 2) return 0.0;
  const std::vector<double> rx = mean_ranks(x), ry = mean_ranks(y);
  // The mean of the ranks 0..n-1, the same for both series with or without ties: 2 for five
  // values.
  const double centre = (static_cast<double>(n) - 1.0) / 2.0;
  double sxy = 0, sxx = 0, syy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sxy += (rx[i] - centre) * (ry[i] - centre);
    sxx += (rx[i] - centre) * (rx[i] - centre);
    syy += (ry[i] - centre) * (ry[i] - centre);
  }
  // A constant series has equal ranks throughout and a zero sum of squares; the test avoids 0 / 0.
  return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0.0;
}

std::vector<double> partial_rank_correlations(const std::vector<std::vector<double>>& columns, const std::vector<double>& y) {
  std::vector<double> out(columns.size(), 0.0);
  const std::size_t n = y.size();
  // The columns that vary, then y, as centred ranks.
  std::vector<std::size_t> varying;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    // No two unequal neighbours means a constant column. Its centred ranks would be all zero and
    // make the matrix below singular, costing every other column its result, so it is left out and
    // keeps its 0.
    if (std::adjacent_find(columns[k].begin(), columns[k].end(), std::not_equal_to<>()) != columns[k].end()) varying.push_back(k);
  }
  const auto m = static_cast<Eigen::Index>(varying.size());
  if (n <= varying.size() + 1) {
    std::fill(out.begin(), out.end(), std::numeric_limits<double>::quiet_NaN());
    return out;
  }
  Eigen::MatrixXd ranks(static_cast<Eigen::Index>(n), m + 1);
  for (Eigen::Index c = 0; c <= m; ++c) {
    // y goes in as the last column, which is why index m stands for it below.
    const std::vector<double> r = mean_ranks(c < m ? columns[varying[static_cast<std::size_t>(c)]] : y);
    for (std::size_t i = 0; i < n; ++i) ranks(static_cast<Eigen::Index>(i), c) = r[i];
  }
  const Eigen::MatrixXd centred = ranks.rowwise() - ranks.colwise().mean();
  // Not divided by n - 1, since a common scale cancels in the ratio taken at the end.
  const Eigen::MatrixXd cov = centred.transpose() * centred;
  // The partial correlations are the scaled entries of the inverse of the rank correlation
  // matrix; a singular one (collinear ranks, a constant y) has none.
  Eigen::FullPivLU<Eigen::MatrixXd> lu(cov);
  if (!lu.isInvertible()) {
    std::fill(out.begin(), out.end(), std::numeric_limits<double>::quiet_NaN());
    return out;
  }
  const Eigen::MatrixXd p = lu.inverse();
  // Off-diagonal entries of the inverse carry the opposite sign, hence the minus. With one column
  // correlated 0.6 with y, the inverse has 1.5625 on the diagonal and -0.9375 beside it, which
  // gives back 0.6.
  for (Eigen::Index c = 0; c < m; ++c) out[varying[static_cast<std::size_t>(c)]] = -p(c, m) / std::sqrt(p(c, c) * p(m, m));
  return out;
}

}  // namespace halveron::engine
