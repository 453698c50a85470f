#include "engine/analysis/uncertainty_sampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace halveron::engine {
namespace {

UncertainParameter param(const char* code, Distribution d, double a, double b, double c = 0) {
  UncertainParameter p;
  p.code = code;
  p.distribution = d;
  p.a = a;
  p.b = b;
  p.c = c;
  return p;
}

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
  const Case cases[] = {
      {param("COXY", Distribution::normal, 10, 5), 0.975, 10 + 5 * 1.959963985},
      {param("COXY", Distribution::normal, 10, 0), 0.2, 10},
      {param("COXY", Distribution::uniform, -20, 30), 0.3, -5},
      // A triangle from 0 to 10 with its mode at 0: F(x) = 1 - (1 - x/10)^2.
      {param("COXY", Distribution::triangular, 0, 0, 10), 0.75, 5},
      // The factor's median is 1.2 (+20 %); one log-sd above it is 1.2 * 1.5.
      {param("COXY", Distribution::lognormal, 20, 1.5), 0.5, 20},
      {param("COXY", Distribution::lognormal, 20, 1.5), 0.841344746, 100 * (1.2 * 1.5 - 1)},
      {param("COXY", Distribution::lognormal, 20, 1), 0.9, 20},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(parameter_quantile(c.p, c.u), c.value, 1e-6) << distribution_name(c.p.distribution) << " at " << c.u;
  }
}

TEST(UncertaintySampling, LatinHypercubeHitsEveryStratumOnceAndMatchesTheMoments) {
  ParameterDistributions distributions;
  distributions.parameters = {param("COXY", Distribution::uniform, 0, 100), param("SEDI", Distribution::normal, 5, 20),
                     param("NOXY", Distribution::triangular, -30, 0, 60), param("CSET", Distribution::lognormal, 0, 1.4)};
  SampleMatrix m;
  std::string error;
  ASSERT_TRUE(draw_samples(distributions, SamplingMethod::lhs, 1000, 7, m, error)) << error;
  std::vector<int> hits(1000, 0);
  for (double v : column(m, 0)) ++hits[static_cast<std::size_t>(std::floor(v / 100 * 1000))];
  EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), 1000);
  for (std::size_t k = 0; k < distributions.parameters.size(); ++k) {
    const std::vector<double> x = column(m, k);
    double mean = 0, var = 0;
    for (double v : x) mean += v / 1000;
    for (double v : x) var += (v - mean) * (v - mean) / 999;
    const UncertainParameter& p = distributions.parameters[k];
    EXPECT_NEAR(mean, parameter_mean(p), 0.01 * parameter_sd(p)) << p.code;
    EXPECT_NEAR(std::sqrt(var), parameter_sd(p), 0.02 * parameter_sd(p)) << p.code;
  }
}

TEST(UncertaintySampling, SameSeedSameSampleOtherSeedOtherSample) {
  ParameterDistributions distributions;
  distributions.parameters = {param("COXY", Distribution::uniform, -10, 10), param("SEDI", Distribution::normal, 0, 10)};
  for (SamplingMethod method : {SamplingMethod::lhs, SamplingMethod::random}) {
    SampleMatrix a, b, c;
    std::string error;
    ASSERT_TRUE(draw_samples(distributions, method, 200, 42, a, error));
    ASSERT_TRUE(draw_samples(distributions, method, 200, 42, b, error));
    ASSERT_TRUE(draw_samples(distributions, method, 200, 43, c, error));
    EXPECT_EQ(a.values, b.values);
    EXPECT_NE(a.values, c.values);
  }
  // Adding a parameter leaves the draws of the others as they were.
  ParameterDistributions more = distributions;
  more.parameters.push_back(param("TEMP", Distribution::uniform, -1, 1));
  SampleMatrix two, three;
  std::string error;
  ASSERT_TRUE(draw_samples(distributions, SamplingMethod::lhs, 100, 5, two, error));
  ASSERT_TRUE(draw_samples(more, SamplingMethod::lhs, 100, 5, three, error));
  EXPECT_EQ(column(two, 1), column(three, 1));
}

TEST(UncertaintySampling, RankCorrelationsAreImposedAndMarginalsKept) {
  ParameterDistributions distributions;
  distributions.parameters = {param("COXY", Distribution::uniform, 0, 1), param("SEDI", Distribution::normal, 0, 1),
                     param("TEMP", Distribution::uniform, -1, 1)};
  distributions.correlations = {{0, 1, 0.7, 4}, {1, 2, -0.4, 5}};
  for (SamplingMethod method : {SamplingMethod::lhs, SamplingMethod::random}) {
    SampleMatrix independent, m;
    std::string error;
    ParameterDistributions plain = distributions;
    plain.correlations.clear();
    ASSERT_TRUE(draw_samples(plain, method, 2000, 11, independent, error));
    ASSERT_TRUE(draw_samples(distributions, method, 2000, 11, m, error)) << error;
    EXPECT_NEAR(rank_correlation(column(m, 0), column(m, 1)), 0.7, 0.03);
    EXPECT_NEAR(rank_correlation(column(m, 1), column(m, 2)), -0.4, 0.03);
    EXPECT_NEAR(rank_correlation(column(m, 0), column(m, 2)), 0.0, 0.05) << "a pair not named stays uncorrelated";
    for (std::size_t k = 0; k < 3; ++k) {
      std::vector<double> a = column(independent, k), b = column(m, k);
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      EXPECT_EQ(a, b) << "column " << k << " only reordered";
    }
  }
  SampleMatrix few;
  std::string error;
  EXPECT_FALSE(draw_samples(distributions, SamplingMethod::lhs, 4, 1, few, error));
  EXPECT_EQ(error, "too few runs to impose the correlations (at least 5)");
}

TEST(UncertaintySampling, SpearmanOfKnownSeries) {
  struct Case {
    std::vector<double> x, y;
    double rho;
  };
  const Case cases[] = {
      {{1, 2, 3, 4}, {10, 20, 35, 100}, 1.0},
      {{1, 2, 3, 4}, {4, 3, 2, 1}, -1.0},
      {{1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}, 0.8},
      {{1, 1, 2, 2}, {1, 2, 3, 4}, 0.894427191},  // ties share their mean rank
      {{1, 2, 3}, {5, 5, 5}, 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(rank_correlation(c.x, c.y), c.rho, 1e-9);
}

}  // namespace
}  // namespace halveron::engine
