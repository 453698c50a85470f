/*
 * Checks per-cell statistics over many runs: quantiles taken straight from a vector, exact
 * summaries, and the sketch used when the runs exceed the memory budget. All tests but the first
 * build a table values[cell][run] and pass it through summarise, which fills the slots of a block,
 * marks which runs count, hands the block over and asks for the summaries last. Expected values
 * come from hand arithmetic, from a sorted copy of the column or from a second summary under
 * another budget. The generators have fixed seeds, so a failure can be repeated.
 */
#include "engine/analysis/profile_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <boost/random/mersenne_twister.hpp>
#include <boost/random/normal_distribution.hpp>
#include <boost/random/uniform_01.hpp>
#include <cmath>

namespace halveron::engine {
namespace {

// Marks a failed run in the values, a cell without a threshold, and the expected quantile of an
// empty vector. NaN differs from itself, so it is tested with isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Feeds run r's value of cell c = values[c][r] through blocks as an analysis does; a NaN
// value stands for a failed run.
std::vector<CellSummary> summarise(const std::vector<std::vector<double>>& values, std::vector<double> thresholds,
                                   std::size_t budget, int threads, bool* exact = nullptr) {
  // The run count comes from cell 0, so the table needs at least one cell, and every cell as many
  // runs as the first.
  const std::size_t cells = values.size(), runs = values[0].size();
  ProfileStatistics stats(cells, runs, std::move(thresholds), budget);
  if (exact) *exact = stats.exact();
  // The last block may be short: at 777 runs a block, 3000 runs go as three full blocks and one of
  // 669.
  for (std::size_t start = 0; start < runs; start += stats.block_runs()) {
    const std::size_t used = std::min(stats.block_runs(), runs - start);
    for (std::size_t s = 0; s < used; ++s) {
      // Cell 0 alone decides whether the run counts, so a failed run must be NaN there. A NaN in a
      // later cell only would be fed in as a value.
      const bool present = !std::isnan(values[0][start + s]);
      // The statistics see the value rounded to float, so a reference for bit-exact comparison has
      // to start from floats too.
      for (std::size_t c = 0; c < cells; ++c) stats.slot(s)[c] = static_cast<float>(values[c][start + s]);
      // Slot numbers start again at 0 in each block, so presence is set for good and failed runs
      // alike.
      stats.set_present(s, present);
    }
    // Handed over before the loop writes the next block into the same slot numbers; the count
    // keeps the unused slots of a short block out.
    stats.take_block(used, threads);
  }
  return stats.summaries(threads);
}

TEST(ProfileStatistics, ExactQuantilesInterpolateBetweenOrderStatistics) {
  struct Case {
    std::vector<double> values;
    double p, q;
  };
  // A quantile lies at position p * (n - 1) of the sorted values. For 1 to 5 and p = 0.05 that is
  // 0.2, giving 1 + 0.2 * 1 = 1.2; for p = 0.95 it is 3.8, giving 4 + 0.8 * 1 = 4.8.
  const Case cases[] = {
      {{4, 1, 3, 2, 5}, 0.5, 3},   {{4, 1, 3, 2, 5}, 0.05, 1.2}, {{4, 1, 3, 2, 5}, 0.95, 4.8},
      {{10, 20}, 0.25, 12.5},      {{7}, 0.95, 7},               {{}, 0.5, kNaN},
  };
  for (const Case& c : cases) {
    std::vector<double> v = c.values;
    const double q = exact_quantile(v, c.p);
    if (std::isnan(c.q)) {
      EXPECT_TRUE(std::isnan(q));
    } else {
      EXPECT_DOUBLE_EQ(q, c.q) << c.p;
    }
  }
}

TEST(ProfileStatistics, ExactSummaryLeavesOutFailedRunsAndCountsBelowThreshold) {
  // Two cells, five runs; run 3 failed.
  const std::vector<std::vector<double>> values = {{1, 2, kNaN, 4, 5}, {10, 30, kNaN, 20, 40}};
  bool exact = false;
  // Ten floats fit the budget many times over, so the summary is exact. Only the first cell gets a
  // threshold.
  const std::vector<CellSummary> s = summarise(values, {2.5, kNaN}, std::size_t{1} << 20, 1, &exact);
  ASSERT_TRUE(exact);
  EXPECT_EQ(s[0].count, 4u);
  EXPECT_DOUBLE_EQ(s[0].mean, 3.0);
  // The squared deviations from 3 are 4, 1, 1 and 4; their sum 10 is divided by n - 1 = 3.
  EXPECT_DOUBLE_EQ(s[0].sd, std::sqrt(10.0 / 3));
  EXPECT_DOUBLE_EQ(s[0].quantile[2], 3.0);
  // 1 and 2 of the four good runs lie under 2.5; the failed run is not in the divisor.
  EXPECT_DOUBLE_EQ(s[0].below, 0.5);
  // Level 0.05 of the sorted 10, 20, 30, 40 is at position 0.05 * 3 = 0.15, between 10 and 20.
  EXPECT_DOUBLE_EQ(s[1].quantile[0], 10 + 0.15 * 10);
  EXPECT_TRUE(std::isnan(s[1].below)) << "no threshold";
}

// The exact quantiles of columns of every shape are the type-7 quantiles of the sorted
// column, to the last bit: long and short columns, ties, two values, constants, outliers
// many orders of magnitude out, signed zeros, values in a narrow band.
TEST(ProfileStatistics, ExactQuantilesOfAnyColumnEqualThoseOfTheSortedColumn) {
  boost::random::mt19937_64 rng(11);
  boost::random::normal_distribution<double> normal;
  auto column = [&](std::size_t n, auto value) {
    std::vector<double> v(n);
    for (std::size_t r = 0; r < n; ++r) v[r] = static_cast<float>(value(r));
    return v;
  };
  // The columns share one generator and the braces evaluate them left to right, so a column put in
  // the middle changes the draws of those after it.
  const std::vector<std::vector<double>> columns = {
      column(10000, [&](std::size_t) { return 5 + normal(rng); }),
      column(5000, [&](std::size_t) { return std::round(4 * normal(rng)) / 4; }),
      column(301, [&](std::size_t r) { return r % 3 == 0 ? 2.5 : -1.0; }),
      column(400, [&](std::size_t) { return 7.25; }),
      column(999, [&](std::size_t r) { return r == 17 ? 1e30 : (r == 400 ? -1e-30 : normal(rng)); }),
      column(64, [&](std::size_t r) { return r % 2 == 0 ? 0.0 : -0.0; }),
      column(77, [&](std::size_t r) { return r % 5 == 0 ? -0.0 : 1.0 + 1e-6 * static_cast<double>(r); }),
      column(2000, [&](std::size_t) { return 8.0 + 1e-5 * normal(rng); }),
      column(33, [&](std::size_t) { return normal(rng); }),
      column(5, [&](std::size_t r) { return static_cast<double>((r * 7) % 5); }),
  };
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const std::vector<CellSummary> s = summarise({columns[k]}, {}, std::size_t{1} << 26, 1);
    std::vector<float> sorted(columns[k].begin(), columns[k].end());
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t q = 0; q < kQuantileLevels.size(); ++q) {
      // For the last column, sorted 0 to 4, level 0.95 gives h = 3.8 and lo = 3, so the expected
      // value is 3 + 0.8 * (4 - 3) = 3.8.
      const double h = kQuantileLevels[q] * static_cast<double>(sorted.size() - 1);
      const auto lo = static_cast<std::size_t>(std::floor(h));
      const double low = sorted[lo], high = sorted[std::min(lo + 1, sorted.size() - 1)];
      const double expected = lo + 1 >= sorted.size() ? low : low + (h - static_cast<double>(lo)) * (high - low);
      // Comparing doubles would take 0.0 and -0.0 as equal; their bits differ. Interpolating
      // between two zeros gives +0.0 whatever their signs, so the order in which the sort leaves
      // mixed zeros does not matter.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(s[0].quantile[q]), std::bit_cast<std::uint64_t>(expected))
          << "column " << k << " level " << kQuantileLevels[q] << ": " << s[0].quantile[q] << " against " << expected;
    }
  }
}

// The P-square sketch takes over when the runs do not fit the budget. Its estimates are
// judged by their rank in the sample itself, the accuracy the documentation states.
TEST(ProfileStatistics, SketchBeyondTheBudgetStaysWithinHalfAPercentagePointOfRank) {
  constexpr std::size_t kRuns = 20000;
  boost::random::mt19937_64 rng(3);
  boost::random::normal_distribution<double> normal;
  boost::random::uniform_01<double> unit;
  std::vector<std::vector<double>> values(3, std::vector<double>(kRuns));
  for (std::size_t r = 0; r < kRuns; ++r) {
    values[0][r] = 5 + normal(rng);             // normal
    values[1][r] = std::exp(0.8 * normal(rng));  // skewed
    values[2][r] = unit(rng);                    // flat
  }
  bool exact = true;
  const std::size_t budget = 3 * sizeof(float) * 1000;  // 1000 runs per block
  const std::vector<CellSummary> sketch = summarise(values, {}, budget, 2, &exact);
  ASSERT_FALSE(exact);
  for (std::size_t c = 0; c < values.size(); ++c) {
    std::vector<double> sorted = values[c];
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t q = 0; q < kQuantileLevels.size(); ++q) {
      // The share of the sample below the estimate. For level 0.05 the tolerance admits 900 to
      // 1100 of the 20000 values.
      const double rank = static_cast<double>(std::lower_bound(sorted.begin(), sorted.end(), sketch[c].quantile[q]) - sorted.begin()) / kRuns;
      EXPECT_NEAR(rank, kQuantileLevels[q], 0.005) << "cell " << c << " level " << kQuantileLevels[q];
    }
    const CellSummary exact_summary = summarise({values[c]}, {}, std::size_t{1} << 24, 1)[0];
    EXPECT_NEAR(sketch[c].mean, exact_summary.mean, 1e-9);
    EXPECT_NEAR(sketch[c].sd, exact_summary.sd, 1e-9);
  }
}

TEST(ProfileStatistics, SketchDoesNotDependOnBlockSizeOrThreads) {
  constexpr std::size_t kRuns = 3000, kCells = 7;
  boost::random::mt19937_64 rng(9);
  boost::random::normal_distribution<double> normal;
  std::vector<std::vector<double>> values(kCells, std::vector<double>(kRuns));
  for (auto& cell : values) {
    for (double& v : cell) v = normal(rng);
  }
  const std::vector<double> thresholds(kCells, 0.5);
  const std::vector<CellSummary> a = summarise(values, thresholds, kCells * sizeof(float) * 100, 1);
  // 777 does not divide 3000 and 5 threads do not divide 7 cells, so both the last block and the
  // split of the cells are uneven.
  const std::vector<CellSummary> b = summarise(values, thresholds, kCells * sizeof(float) * 777, 5);
  for (std::size_t c = 0; c < kCells; ++c) {
    // No tolerance: even a difference in the order of rounding between the two block sizes would
    // fail here.
    EXPECT_EQ(a[c].mean, b[c].mean);
    EXPECT_EQ(a[c].sd, b[c].sd);
    EXPECT_EQ(a[c].quantile, b[c].quantile);
    EXPECT_EQ(a[c].below, b[c].below);
  }
}

}  // namespace
}  // namespace halveron::engine
