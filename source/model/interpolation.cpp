#include "model/interpolation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace halveron::model {

namespace {

// The exchange sort as the interpolation states it: it decides where equal miles end up.
void exchange_sort(MileTable& t) {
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

// With distinct miles, none of them not-a-number, every sort gives the one ascending order,
// so an O(n log n) sort gives exactly what the exchange sort gives. False (the table
// unchanged) when two miles are equal or one is not a number.
bool sort_distinct(MileTable& t) {
  const int n = t.n;
  std::array<int, kCapacity> order;
  for (int i = 1; i <= n; ++i) {
    if (std::isnan(t.mile[i])) return false;
    order[static_cast<std::size_t>(i - 1)] = i;
  }
  const auto first = order.begin(), last = order.begin() + n;
  std::sort(first, last, [&](int a, int b) { return t.mile[a] < t.mile[b]; });
  for (int k = 1; k < n; ++k) {
    if (!(t.mile[order[static_cast<std::size_t>(k - 1)]] < t.mile[order[static_cast<std::size_t>(k)]])) return false;
  }
  std::array<float, kCapacity> mile, value, second;
  for (int k = 0; k < n; ++k) {
    const int from = order[static_cast<std::size_t>(k)];
    mile[static_cast<std::size_t>(k)] = t.mile[from];
    value[static_cast<std::size_t>(k)] = t.value[from];
    second[static_cast<std::size_t>(k)] = t.second[from];
  }
  for (int k = 0; k < n; ++k) {
    t.mile[k + 1] = mile[static_cast<std::size_t>(k)];
    t.value[k + 1] = value[static_cast<std::size_t>(k)];
    t.second[k + 1] = second[static_cast<std::size_t>(k)];
  }
  return true;
}

void sort_by_mile(MileTable& t) {
  if (!sort_distinct(t)) exchange_sort(t);
}

// Miles in ascending order, none of them not-a-number: then the first bracket table_value finds
// by walking the table is the one a binary search finds.
bool ordered(const MileTable& t) {
  for (int i = 1; i < t.n; ++i)
    if (!(t.mile[i] <= t.mile[i + 1])) return false;
  return true;
}

// table_value on an ordered table: the bracket is entry i = k - 1 for the first k >= 2 with
// mile[k] >= x, the one table_value's walk finds; the same value to the bit. `k` is kept from the
// previous point, so points in order (the junctions are) cost one or two steps each instead
// of a search.
float tabu_ordered(const RealArray& mile, const RealArray& value, float x, int n, int& k) {
  if (n <= 1 || !(x > mile[1] && x < mile[n])) return table_value(mile, value, x, n);
  k = std::clamp(k, 2, n);
  while (k < n && mile[k] < x) ++k;
  while (k > 2 && mile[k - 1] >= x) --k;
  const int i = k - 1;
  float f = (x - mile[i]) / (mile[i + 1] - mile[i]);
  return (value[i + 1] - value[i]) * f + value[i];
}

}  // namespace

float table_value(const RealArray& mile, const RealArray& value, float x, int n) {
  if (n <= 1) return value[1];
  if (x <= mile[1]) return value[1];
  if (x >= mile[n]) return value[n];
  for (int i = 1; i < n; ++i) {
    if (mile[i] <= x && x <= mile[i + 1]) {
      float f = (x - mile[i]) / (mile[i + 1] - mile[i]);
      return (value[i + 1] - value[i]) * f + value[i];
    }
  }
  // Reached only when a mile is not a number and nothing brackets x: hold the last value.
  return value[n];
}

void interpolate_to_junctions(RealArray& result, int m, MileTable& table, const RealArray& points, TableColumn column) {
  table.n = std::clamp(table.n, 0, kCapacity);
  if (table.n < 1) return;
  // The exchange sort leaves an ordered table as it is, so only an unordered one is sorted.
  bool in_order = ordered(table);
  if (!in_order) {
    sort_by_mile(table);
    in_order = ordered(table);
  }
  const RealArray& values = column == TableColumn::value ? table.value : table.second;
  m = std::clamp(m, 0, kCapacity);
  if (in_order) {
    int k = 2;
    for (int j = 1; j <= m; ++j) result[j] = tabu_ordered(table.mile, values, points[j], table.n, k);
    return;
  }
  for (int j = 1; j <= m; ++j) result[j] = table_value(table.mile, values, points[j], table.n);
}

}  // namespace halveron::model
