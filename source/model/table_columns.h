#pragma once
// The entry number and river mile columns of the four-column report tables. About forty
// tables of a run share one positions array, so their text is formatted once for each
// array and reused while the array is unchanged; only the value fields change per table.

#include <string>
#include <string_view>
#include <vector>

#include "records/record.h"

namespace halveron::model {

class TableColumns {
 public:
  static constexpr int kWidth = 21;  // 4X,I3,4X,F6.2,4X: the columns before each value

  // The columns of entries 1..count, kWidth characters each, for positions[0..count-1].
  // Valid until the next call.
  std::string_view prefixes(const float* positions, int count);

  // Scratch of the columns and of the table being written, kept to spare an allocation per table.
  std::vector<records::Value> fields;
  std::string values;
  std::string text;

 private:
  struct Slot {
    std::vector<float> positions;
    std::string text;
  };
  static constexpr int kSlots = 4;  // junction and channel miles, with room to spare
  Slot slots_[kSlots];
  int next_ = 0;
};

}  // namespace halveron::model
