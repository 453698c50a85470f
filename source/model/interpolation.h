#pragma once
// River-mile tables of the deck: sorting by river mile and piecewise-linear lookup,
// holding the end values beyond the ends of the table.

#include "model/one_based.h"

namespace halveron::model {

// The data lines of one card: entries 1..n of river mile, value and second value.
// Sorting moves whole entries, so a second value stays with the mile of its own line.
struct MileTable {
  RealArray mile;
  RealArray value;
  RealArray second;
  int n = 0;
};

// Which column of the table an interpolation reads.
enum class TableColumn { value, second };

// Sorts the table in place by river mile (selection sort; of equal miles the first in
// the current order is taken) and fills result(1..m) with the table's value at points(1..m).
// The table must hold at least one entry.
void interpolate_to_junctions(RealArray& result, int m, MileTable& table, const RealArray& points,
           TableColumn column = TableColumn::value);

// The value of a sorted table of n entries (n >= 1) at river mile x.
float table_value(const RealArray& mile, const RealArray& value, float x, int n);

}  // namespace halveron::model
