#include "model/interpolation.h"

#include <algorithm>
#include <utility>

namespace halveron::model {

namespace {

void sort_by_mile(MileTable& t) {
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

// Miles in ascending order, none of them not-a-number: then the first bracket TABU finds
// by walking the table is the one a binary search finds.
bool ordered(const MileTable& t) {
  for (int i = 1; i < t.n; ++i)
    if (!(t.mile[i] <= t.mile[i + 1])) return false;
  return true;
}

// TABU on an ordered table, the bracket found by binary search; the same value to the bit.
float tabu_ordered(const RealArray& mile, const RealArray& value, float x, int n) {
  if (n <= 1 || !(x > mile[1] && x < mile[n])) return TABU(mile, value, x, n);
  const float* first = mile.data() + 1;  // mile[2]
  const int i = static_cast<int>(std::lower_bound(first, mile.data() + n, x) - first) + 1;
  float f = (x - mile[i]) / (mile[i + 1] - mile[i]);
  return (value[i + 1] - value[i]) * f + value[i];
}

}  // namespace

float TABU(const RealArray& mile, const RealArray& value, float x, int n) {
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

void INTER(RealArray& result, int m, MileTable& table, const RealArray& points, TableColumn column) {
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
    for (int j = 1; j <= m; ++j) result[j] = tabu_ordered(table.mile, values, points[j], table.n);
    return;
  }
  for (int j = 1; j <= m; ++j) result[j] = TABU(table.mile, values, points[j], table.n);
}

}  // namespace halveron::model
