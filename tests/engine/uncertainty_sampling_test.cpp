/*
 * Checks the distributions behind uncertain parameters, the samples drawn from them and the rank
 * coefficients computed on such samples. The tests build their parameters in memory with param;
 * those that need a sample pass them with a seed to draw_samples and read the matrix back one
 * column at a time. Expected values come from closed forms or hand-worked series, or else from
 * properties a sample must have, such as one draw per stratum. The seeds are fixed and a seed
 * repeats its sample, so a statistical tolerance gives the same verdict on every run.
 */
#include "engine/analysis/uncertainty_sampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace halveron::engine {
namespace {

UncertainParameter param(const char* code, Shape shape, std::optional<Truncation> truncation = std::nullopt) {
  UncertainParameter p;
  p.code = code;
  p.distribution = {shape, truncation};
  return p;
}

// Keeps the order of the runs, so entry i of two columns belongs to the same run; the rank
// correlations below depend on that pairing.
std::vector<double> column(const SampleMatrix& m, std::size_t k) {
  std::vector<double> out;
  for (std::size_t i = 0; i < m.runs; ++i) out.push_back(m.at(i, k));
  return out;
}

TEST(UncertaintySampling, QuantilesOfEachDistribution) {
  struct Case {
    UncertainParameter p;
    double u, value;
  };
  // Uniform{-20, 30} at 0.3 gives -20 + 0.3 * 50 = -5. Cut to [0, 10], the probability is spread
  // over the kept part alone, so the same 0.3 gives 3.
  const Case cases[] = {
      {param("COXY", Normal{10, 5}), 0.975, 10 + 5 * 1.959963985},
      {param("COXY", Normal{10, 0}), 0.2, 10},
      {param("COXY", Uniform{-20, 30}), 0.3, -5},
      // A triangle from 0 to 10 with its mode at 0: F(x) = 1 - (1 - x/10)^2.
      {param("COXY", Triangular{0, 0, 10}), 0.75, 5},
      // The factor's median is 1.2 (+20 %); one log-sd above it is 1.2 * 1.5.
      {param("COXY", Lognormal{20, 1.5}), 0.5, 20},
      {param("COXY", Lognormal{20, 1.5}), 0.841344746, 100 * (1.2 * 1.5 - 1)},
      {param("COXY", Lognormal{20, 1}), 0.9, 20},
      // Truncated to [0, inf) a normal of mean 0 is its upper half: p = 0.5 is the 0.75 quantile.
      {param("COXY", Normal{0, 10}, Truncation{0, 1e6}), 0.5, 10 * 0.6744897502},
      {param("COXY", Uniform{-20, 30}, Truncation{0, 10}), 0.3, 3},
  };
  for (const Case& c : cases) {
    const std::string_view name = distribution_name(c.p.distribution.shape);
    // The normal quantiles above are typed in to nine or ten digits, so 1e-6 is loose enough for
    // their rounding.
    EXPECT_NEAR(parameter_quantile(c.p, c.u), c.value, 1e-6) << name << " at " << c.u;
    // Normal{10, 0} and Lognormal{20, 1} put all probability on one value: the cdf jumps there and
    // cannot give u back.
    if (!(sd(c.p.distribution) > 0)) continue;
    EXPECT_NEAR(cdf(c.p.distribution, quantile(c.p.distribution, c.u)), c.u, 1e-9) << name << " cdf inverts the quantile";
  }
}

// The moments of a truncated normal have a closed form: a check on the integrals that give
// every truncated distribution's mean and SD.
TEST(UncertaintySampling, MomentsOfATruncatedNormal) {
  const double mu = 0, sigma = 30, lo = -90, hi = 200;
  // The bounds in standard deviations: a = -3 and b = 6.67, so nearly all that is cut lies below.
  // The mean moves up to about 0.13 and the SD falls from 30 to about 29.8.
  const double a = (lo - mu) / sigma, b = (hi - mu) / sigma;
  auto phi = [](double x) { return std::exp(-x * x / 2) / std::sqrt(2 * M_PI); };
  // Written with erfc so that a small lower tail, as at a = -3, is computed directly and not as a
  // difference from 1.
  auto Phi = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
  const double z = Phi(b) - Phi(a);
  const double m = mu + sigma * (phi(a) - phi(b)) / z;
  const double v = sigma * sigma * (1 + (a * phi(a) - b * phi(b)) / z - std::pow((phi(a) - phi(b)) / z, 2));
  const Distribution d{Normal{mu, sigma}, Truncation{lo, hi}};
  EXPECT_NEAR(mean(d), m, 1e-8 * sigma);
  EXPECT_NEAR(sd(d), std::sqrt(v), 1e-8 * sigma);
  EXPECT_LT(sd(d), sigma);
}

TEST(UncertaintySampling, LatinHypercubeHitsEveryStratumOnceAndMatchesTheMoments) {
  ParameterDistributions distributions;
  distributions.parameters = {param("COXY", Uniform{0, 100}), param("SEDI", Normal{5, 20}),
                              param("NOXY", Triangular{-30, 0, 60}), param("CSET", Lognormal{0, 1.4}),
                              param("NSET", Normal{0, 60}, Truncation{-90, 200}), param("REAER", Lognormal{10, 3}, Truncation{-50, 100})};
  SampleMatrix m;
  std::string error;
  ASSERT_TRUE(draw_samples(distributions, SamplingMethod::lhs, 1000, 7, m, error)) << error;
  // Every stratum of equal probability, of the truncated probability where truncated, holds
  // exactly one draw, and no draw leaves its bounds.
  for (std::size_t k = 0; k < distributions.parameters.size(); ++k) {
    const Distribution& d = distributions.parameters[k].distribution;
    // One bin per run: with 1000 draws in 1000 bins, every count being 1 means no stratum is empty
    // or hit twice.
    std::vector<int> hits(1000, 0);
    for (double v : column(m, k)) {
      if (d.truncation) {
        ASSERT_TRUE(v >= d.truncation->low && v <= d.truncation->high) << v;
      }
      // A draw at the very top of its range can have a cdf of 1, which would index bin 1000, one
      // past the end; it belongs to the last bin.
      ++hits[std::min<std::size_t>(static_cast<std::size_t>(std::floor(cdf(d, v) * 1000)), 999)];
    }
    EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), 1000) << distributions.parameters[k].code;
  }
  for (std::size_t k = 0; k < distributions.parameters.size(); ++k) {
    const std::vector<double> x = column(m, k);
    double mean = 0, var = 0;
    for (double v : x) mean += v / 1000;
    for (double v : x) var += (v - mean) * (v - mean) / 999;
    const UncertainParameter& p = distributions.parameters[k];
    // The mean of 1000 independent draws strays by about 3 % of the SD (1 / sqrt(1000)), so a 1 %
    // tolerance leans on the stratification.
    EXPECT_NEAR(mean, parameter_mean(p), 0.01 * parameter_sd(p)) << p.code;
    EXPECT_NEAR(std::sqrt(var), parameter_sd(p), 0.02 * parameter_sd(p)) << p.code;
  }
}

TEST(UncertaintySampling, SameSeedSameSampleOtherSeedOtherSample) {
  ParameterDistributions distributions;
  distributions.parameters = {param("COXY", Uniform{-10, 10}), param("SEDI", Normal{0, 10})};
  for (SamplingMethod method : {SamplingMethod::lhs, SamplingMethod::random}) {
    SampleMatrix a, b, c;
    std::string error;
    ASSERT_TRUE(draw_samples(distributions, method, 200, 42, a, error));
    ASSERT_TRUE(draw_samples(distributions, method, 200, 42, b, error));
    ASSERT_TRUE(draw_samples(distributions, method, 200, 43, c, error));
    // Compared exactly, with no tolerance: the same seed must reproduce every value to the last
    // bit.
    EXPECT_EQ(a.values, b.values);
    EXPECT_NE(a.values, c.values);
  }
  // Adding a parameter leaves the draws of the others as they were.
  ParameterDistributions more = distributions;
  // Appended last so that SEDI stays column 1 in both samples and the two columns can be compared
  // directly.
  more.parameters.push_back(param("TEMP", Uniform{-1, 1}));
  SampleMatrix two, three;
  std::string error;
  ASSERT_TRUE(draw_samples(distributions, SamplingMethod::lhs, 100, 5, two, error));
  ASSERT_TRUE(draw_samples(more, SamplingMethod::lhs, 100, 5, three, error));
  EXPECT_EQ(column(two, 1), column(three, 1));
}

TEST(UncertaintySampling, RankCorrelationsAreImposedAndMarginalsKept) {
  ParameterDistributions distributions;
  distributions.parameters = {param("COXY", Uniform{0, 1}), param("SEDI", Normal{0, 1}), param("TEMP", Uniform{-1, 1})};
  // The first two numbers are indices into parameters, the third the wanted coefficient. With 0
  // for the unnamed pair the three must be able to hold together: 1 - 0.7^2 - 0.4^2 = 0.35 is
  // positive, so they can.
  distributions.correlations = {{0, 1, 0.7, 4}, {1, 2, -0.4, 5}};
  for (SamplingMethod method : {SamplingMethod::lhs, SamplingMethod::random}) {
    SampleMatrix independent, m;
    std::string error;
    ParameterDistributions plain = distributions;
    plain.correlations.clear();
    // Same method, runs and seed as the correlated sample, so that any difference between the two
    // comes from imposing the correlations.
    ASSERT_TRUE(draw_samples(plain, method, 2000, 11, independent, error));
    ASSERT_TRUE(draw_samples(distributions, method, 2000, 11, m, error)) << error;
    EXPECT_NEAR(rank_correlation(column(m, 0), column(m, 1)), 0.7, 0.03);
    EXPECT_NEAR(rank_correlation(column(m, 1), column(m, 2)), -0.4, 0.03);
    EXPECT_NEAR(rank_correlation(column(m, 0), column(m, 2)), 0.0, 0.05) << "a pair not named stays uncorrelated";
    for (std::size_t k = 0; k < 3; ++k) {
      std::vector<double> a = column(independent, k), b = column(m, k);
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      // Equal once sorted means the correlation is made by moving values between runs, never by
      // changing them, which also keeps the Latin-hypercube strata intact.
      EXPECT_EQ(a, b) << "column " << k << " only reordered";
    }
  }
  SampleMatrix few;
  std::string error;
  // Four runs are one short for three parameters; the refusal must come with a message that gives
  // the least number.
  EXPECT_FALSE(draw_samples(distributions, SamplingMethod::lhs, 4, 1, few, error));
  EXPECT_EQ(error, "too few runs to impose the correlations (at least 5)");
}

TEST(UncertaintySampling, SpearmanOfKnownSeries) {
  struct Case {
    std::vector<double> x, y;
    double rho;
  };
  // Third case: the ranks differ by 1, 1, 1, 1 and 0, so rho = 1 - 6 * 4 / (5 * 24) = 0.8. In the
  // tied case x has ranks 1.5, 1.5, 3.5, 3.5, giving 4 / sqrt(4 * 5) = 0.894. A constant series
  // has no rank variation, and the expected answer is 0, not NaN.
  const Case cases[] = {
      {{1, 2, 3, 4}, {10, 20, 35, 100}, 1.0},
      {{1, 2, 3, 4}, {4, 3, 2, 1}, -1.0},
      {{1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}, 0.8},
      {{1, 1, 2, 2}, {1, 2, 3, 4}, 0.894427191},  // ties share their mean rank
      {{1, 2, 3}, {5, 5, 5}, 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(rank_correlation(c.x, c.y), c.rho, 1e-9);
}

// y depends on x1 and x2 only; x3 follows x1 closely. Spearman's coefficient credits x3 with
// x1's effect; the partial one, holding the others, does not, and sees x2's clearly.
TEST(UncertaintySampling, PartialRankCorrelationsSeparateACorrelatedPair) {
  ParameterDistributions distributions;
  distributions.parameters = {param("COXY", Uniform{0, 1}), param("SEDI", Uniform{0, 1}), param("TEMP", Uniform{0, 1})};
  distributions.correlations = {{0, 2, 0.9, 4}};
  SampleMatrix m;
  std::string error;
  ASSERT_TRUE(draw_samples(distributions, SamplingMethod::lhs, 2000, 3, m, error)) << error;
  std::vector<std::vector<double>> x = {column(m, 0), column(m, 1), column(m, 2)};
  std::vector<double> y;
  // The first term runs from 1 to about 7.4 and the second only from 0 to 0.5, so x1 dominates y
  // and x2's effect shows clearly only once x1 is held.
  for (std::size_t i = 0; i < m.runs; ++i) y.push_back(std::exp(2 * x[0][i]) + 0.5 * x[1][i]);
  EXPECT_GT(rank_correlation(x[2], y), 0.7);
  const std::vector<double> partial = partial_rank_correlations(x, y);
  EXPECT_GT(partial[0], 0.9);
  EXPECT_GT(partial[1], 0.5);
  EXPECT_NEAR(partial[2], 0.0, 0.1);

  // A constant column has no partial correlation and leaves the others'; too few runs give none.
  x[2].assign(m.runs, 1.0);
  const std::vector<double> with_constant = partial_rank_correlations(x, y);
  EXPECT_EQ(with_constant[2], 0.0);
  EXPECT_GT(with_constant[0], 0.9);
  // With three runs, holding one parameter leaves a single degree of freedom, so a coefficient
  // could only be 1 or -1 whatever the data. NaN marks that as undefined, unlike the 0 of a
  // constant column.
  const std::vector<double> few = partial_rank_correlations({{1, 2, 3}, {3, 1, 2}}, {1, 2, 3});
  EXPECT_TRUE(std::isnan(few[0]) && std::isnan(few[1]));
}

}  // namespace
}  // namespace halveron::engine
