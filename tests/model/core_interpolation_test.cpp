#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "model/interpolation.h"

namespace {

using halveron::model::interpolate_to_junctions;
using halveron::model::table_value;
using halveron::model::MileTable;
using halveron::model::RealArray;
using halveron::model::TableColumn;

struct Entry {
  float mile, value, second;
};

MileTable table_of(const std::vector<Entry>& entries) {
  MileTable t;
  for (const Entry& e : entries) {
    ++t.n;
    t.mile[t.n] = e.mile;
    t.value[t.n] = e.value;
    t.second[t.n] = e.second;
  }
  return t;
}

std::vector<float> interpolate(MileTable& t, const std::vector<float>& xs, TableColumn column = TableColumn::value) {
  RealArray points, result;
  for (std::size_t k = 0; k < xs.size(); ++k) points[static_cast<int>(k) + 1] = xs[k];
  interpolate_to_junctions(result, static_cast<int>(xs.size()), t, points, column);
  std::vector<float> out;
  for (std::size_t k = 0; k < xs.size(); ++k) out.push_back(result[static_cast<int>(k) + 1]);
  return out;
}

struct LookupCase {
  const char* name;
  std::vector<Entry> table;
  std::vector<float> xs;
  std::vector<float> expected;
};

TEST(Interpolation, LooksUpSortedTablesWithHeldEndsAndStepsAtSharedMiles) {
  const LookupCase cases[] = {
      {"between and beyond the ends", {{0, 1, 0}, {10, 3, 0}}, {5, -2, 12, 0, 10}, {2, 1, 3, 1, 3}},
      {"given in falling order", {{10, 3, 0}, {0, 1, 0}}, {5, -2, 12}, {2, 1, 3}},
      {"step at a shared mile", {{0, 1, 0}, {5, 2, 0}, {5, 4, 0}, {10, 6, 0}}, {5, 7.5f, 2.5f, 4.999f}, {2, 5, 1.5f, 1.9998f}},
      {"one entry holds everywhere", {{3, 7, 0}}, {-100, 3, 50}, {7, 7, 7}},
      // The first two entries share the mile of x: the lookup takes entry 1.
      {"shared first mile", {{5, 2, 0}, {5, 4, 0}, {10, 6, 0}}, {5}, {2}},
      // The last two share it: entry N.
      {"shared last mile", {{0, 1, 0}, {5, 2, 0}, {5, 4, 0}}, {5}, {4}},
  };
  for (const LookupCase& c : cases) {
    MileTable t = table_of(c.table);
    const std::vector<float> got = interpolate(t, c.xs);
    for (std::size_t k = 0; k < c.xs.size(); ++k) {
      EXPECT_NEAR(got[k], c.expected[k], 1e-4f) << c.name << " at x = " << c.xs[k];
    }
  }
}

TEST(Interpolation, SortMovesWholeEntriesAndTakesTheFirstOfEqualMiles) {
  // 5 (a), 5 (b), 0 (c): the exchange that brings 0 forward puts (a) behind (b).
  MileTable t = table_of({{5, 1, 11}, {5, 2, 12}, {0, 3, 13}});
  interpolate(t, {0});
  const Entry expected[] = {{0, 3, 13}, {5, 2, 12}, {5, 1, 11}};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(t.mile[k], expected[k - 1].mile) << k;
    EXPECT_EQ(t.value[k], expected[k - 1].value) << k;
    EXPECT_EQ(t.second[k], expected[k - 1].second) << k;
  }
}

TEST(Interpolation, SecondValuesStayWithTheirOwnMile) {
  MileTable t = table_of({{10, 1, 5}, {0, 2, 6}});
  EXPECT_EQ(interpolate(t, {0, 10}), (std::vector<float>{2, 1}));
  EXPECT_EQ(interpolate(t, {0, 10}, TableColumn::second), (std::vector<float>{6, 5}));
}

// interpolate_to_junctions finds brackets in an ordered table from the previous point's; the values must be
// table_value's own, bit for bit, for points upwards, downwards and in any order, on the miles
// themselves, on shared miles and beyond the ends.
TEST(Interpolation, EveryPointMatchesTheWalkingLookupExactly) {
  MileTable t = table_of({{0, 1, 0}, {0.3f, 2, 0}, {0.3f, 5, 0}, {1.7f, -4, 0}, {2.2f, 8, 0},
                          {2.2f, 9, 0}, {2.2f, 3, 0}, {6.1f, 0.5f, 0}, {9.9f, 7, 0}, {9.9f, 2, 0}});
  std::vector<float> xs;
  for (int k = -20; k <= 220; ++k) xs.push_back(0.05f * static_cast<float>(k));
  for (int i = 1; i <= t.n; ++i) xs.push_back(t.mile[i]);
  for (int k = 220; k >= -20; --k) xs.push_back(0.05f * static_cast<float>(k));
  for (int k = 0; k < 200; ++k) xs.push_back(0.05f * static_cast<float>((k * 37) % 211));
  const std::vector<float> got = interpolate(t, xs);
  for (std::size_t k = 0; k < xs.size(); ++k)
    EXPECT_EQ(got[k], table_value(t.mile, t.value, xs[k], t.n)) << "x = " << xs[k];
}

TEST(Interpolation, AMileThatIsNotANumberNeitherLoopsNorReadsOutsideTheTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  MileTable t = table_of({{0, 1, 0}, {nan, 2, 0}, {10, 3, 0}});
  // Nothing brackets 5 across the unordered entry, so the last value holds.
  EXPECT_EQ(interpolate(t, {5}), (std::vector<float>{3}));
  MileTable plain = table_of({{0, 1, 0}, {10, 3, 0}});
  EXPECT_EQ(interpolate(plain, {nan}), (std::vector<float>{3}));
}

}  // namespace

namespace {

// The exchange sort as stated, moving whole entries: the reference for the faster sort.
void stated_sort(MileTable& t) {
  for (int i = 1; i <= t.n; ++i) {
    int smallest = i;
    for (int k = i + 1; k <= t.n; ++k) {
      if (t.mile[k] < t.mile[smallest]) smallest = k;
    }
    std::swap(t.mile[i], t.mile[smallest]);
    std::swap(t.value[i], t.value[smallest]);
    std::swap(t.second[i], t.second[smallest]);
  }
}

TEST(Interpolation, TheTableIsSortedExactlyAsTheExchangeSortSortsIt) {
  // Distinct miles take the fast sort; equal miles (whose order the exchange sort decides)
  // and NaN take the stated one. Either way the table ends as the stated sort leaves it.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % 1000);
  };
  for (int round = 0; round < 300; ++round) {
    const int n = 2 + next() % 60;
    MileTable t;
    t.n = n;
    for (int i = 1; i <= n; ++i) {
      const int kind = round % 3;  // 0: distinct, 1: many equal miles, 2: a NaN among them
      t.mile[i] = kind == 1 ? static_cast<float>(next() % 5) : static_cast<float>(next()) + 0.001f * i;
      t.value[i] = static_cast<float>(i);
      t.second[i] = static_cast<float>(-i);
    }
    if (round % 3 == 2) t.mile[1 + next() % n] = nan;
    MileTable expected = t;
    stated_sort(expected);
    interpolate(t, {0.5f});
    SCOPED_TRACE(round);
    for (int i = 1; i <= n; ++i) {
      ASSERT_TRUE(t.mile[i] == expected.mile[i] || (std::isnan(t.mile[i]) && std::isnan(expected.mile[i]))) << i;
      ASSERT_EQ(t.value[i], expected.value[i]) << i;
      ASSERT_EQ(t.second[i], expected.second[i]) << i;
    }
  }
}

}  // namespace
