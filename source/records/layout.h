#pragma once
// The compiled form of a layout: a flat list of items in which repeat counts and
// groups are already expanded, so applying a layout only walks this list.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/record.h"

namespace halveron::records {

enum class Op : std::uint8_t {
  text,       // Aw, or A when width < 0
  integer,    // Iw or Iw.m (decimals = minimum digits, -1 when absent)
  fixed,      // Fw.d
  exponent,   // Ew.d
  logical,    // Lw
  skip,       // nX: width = n
  tab,        // Tn: width = n
  next_line,  // /
  scale,      // kP: width = k
  literal,    // 'text': literal_pos, literal_len into CompiledLayout::literals
};

inline bool is_data(Op op) { return op <= Op::logical; }

struct Item {
  Op op;
  int width = 0;
  int decimals = 0;
  std::uint32_t literal_pos = 0;
  std::uint32_t literal_len = 0;
  int skip_before = 0;  // in write_items: the columns of the nX folded into this data code
};

// A data field of a layout as it lies on a line: its kind and columns (1-based, as on a card).
enum class FieldKind { text, integer, real };
struct LayoutField {
  FieldKind kind;
  int first;
  int width;
  int decimals;
  int last() const { return first + width - 1; }
};

struct CompiledLayout {
  std::vector<Item> items;
  std::string literals;         // the texts of every literal item, back to back
  std::size_t reversion = 0;    // where a write or read restarts when values remain
  bool has_data = false;        // the whole layout holds a data code
  bool reversion_has_data = false;  // the part from `reversion` on holds one
  // The items as a write walks them: each run of nX just before a data code folded into
  // that code (not across the reversion point), so a table line takes half the steps.
  std::vector<Item> write_items;
  std::size_t write_reversion = 0;  // `reversion` in write_items
  std::string error;            // empty when the layout is well formed
  // The data fields of the first line in order, with their columns: where the readers of a
  // card find its values, for the code that checks or edits cards in their own columns.
  std::vector<LayoutField> fields;

  std::string_view literal(const Item& item) const {
    return std::string_view(literals).substr(item.literal_pos, item.literal_len);
  }
};

// The data fields of the layout `text` (compiled once, as layout() does); empty when malformed.
const std::vector<LayoutField>& layout_fields(std::string_view text);

// Parses `text`; a malformed text gives a CompiledLayout whose `error` says why.
std::shared_ptr<const CompiledLayout> compile(std::string_view text);

}  // namespace halveron::records
