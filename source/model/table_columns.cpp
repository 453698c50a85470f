#include "model/table_columns.h"

#include <cstring>

namespace halveron::model {

namespace {

bool same_positions(const std::vector<float>& held, const float* positions, int count) {
  // Bit for bit: a table keeps its columns only while every float is unchanged.
  return held.size() == static_cast<std::size_t>(count) &&
         (count == 0 || std::memcmp(held.data(), positions, held.size() * sizeof(float)) == 0);
}

// Every entry's columns in one write: the layout restarts a line for each pair of values.
void format_columns(const float* positions, int count, std::vector<records::Value>& fields, std::string& lines,
                    std::string& text) {
  static const auto& L = records::layout("(4X,I3,4X,F6.2,4X)");
  fields.clear();
  for (int k = 1; k <= count; ++k) {
    fields.emplace_back(static_cast<std::int32_t>(k));
    fields.emplace_back(positions[k - 1]);
  }
  lines.clear();
  if (count > 0) records::write(L, fields, lines);
  text.clear();
  std::size_t start = 0;
  for (int k = 1; k <= count; ++k) {
    const std::size_t end = lines.find('\n', start);
    text.append(lines, start, end - start);
    text.resize(static_cast<std::size_t>(k) * TableColumns::kWidth, ' ');
    start = end + 1;
  }
}

}  // namespace

std::string_view TableColumns::prefixes(const float* positions, int count) {
  for (const Slot& slot : slots_) {
    if (same_positions(slot.positions, positions, count)) return slot.text;
  }
  Slot& slot = slots_[next_];
  next_ = (next_ + 1) % kSlots;
  slot.positions.assign(positions, positions + count);
  format_columns(positions, count, fields, values, slot.text);
  return slot.text;
}

}  // namespace halveron::model
