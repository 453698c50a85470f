// Reading records: walks the compiled items, one target per data code. Columns past
// the end of a line read as blanks.

#include "records/layout.h"
#include "records/numbers.h"

namespace halveron::records {

namespace {

// The lines a read takes: from a LineSource, or the one record of an internal read.
class SourceLines {
 public:
  explicit SourceLines(LineSource& source) : source_(source) {}
  bool next(std::string_view& line) {
    if (!source_.next(buffer_)) return false;
    line = buffer_;
    return true;
  }

 private:
  LineSource& source_;
  std::string buffer_;
};

class InternalLines {
 public:
  explicit InternalLines(std::string_view text) : text_(text) {}
  bool next(std::string_view& line) {
    if (used_) return false;
    used_ = true;
    line = text_;
    return true;
  }

 private:
  std::string_view text_;
  bool used_ = false;
};

// Columns [pos, pos + width) of the line; the part beyond its end is left out.
std::string_view field(std::string_view line, std::size_t pos, std::size_t width) {
  if (pos >= line.size()) return {};
  return line.substr(pos, width);
}

void read_text(std::string_view line, std::size_t pos, std::size_t width, const Text& target) {
  const auto length = static_cast<std::size_t>(target.length < 0 ? 0 : target.length);
  std::string_view columns = field(line, pos, width);
  std::string& value = *target.value;
  if (width >= length) {
    // The rightmost `length` columns of the field, blank where the line is short.
    std::size_t first = width - length;
    value.assign(length, ' ');
    for (std::size_t i = 0; i < length; ++i)
      if (first + i < columns.size()) value[i] = columns[first + i];
  } else {
    value.assign(columns);
    value.resize(length, ' ');
  }
}

// Reads one field into its target; false on a conversion error or a kind mismatch.
bool read_data(const Item& item, std::string_view line, std::size_t& pos, const Target& target, int scale) {
  std::size_t width = static_cast<std::size_t>(item.width);
  if (item.op == Op::text) {
    const Text* text = std::get_if<Text>(&target);
    if (text == nullptr || text->value == nullptr) return false;
    if (item.width < 0) width = static_cast<std::size_t>(text->length < 0 ? 0 : text->length);
    read_text(line, pos, width, *text);
    pos += width;
    return true;
  }
  std::string_view columns = field(line, pos, width);
  pos += width;
  switch (item.op) {
    case Op::integer:
      if (auto* v = std::get_if<std::int32_t*>(&target)) return parse_integer(columns, **v);
      return false;
    case Op::fixed:
    case Op::exponent:
      if (auto* v = std::get_if<float*>(&target)) return parse_real(columns, item.decimals, scale, **v);
      return false;
    case Op::logical:
      if (auto* v = std::get_if<bool*>(&target)) return parse_logical(columns, **v);
      return false;
    default:
      return false;
  }
}

template <class Lines>
ReadStatus read_record(const Layout& layout, Lines& lines, std::span<const Target> targets) {
  const CompiledLayout* compiled = layout.compiled();
  std::string_view line;
  if (!lines.next(line)) return ReadStatus::end_of_file;
  // A broken layout still consumes its line, so a caller reading in a loop moves on.
  if (!layout.valid()) return ReadStatus::conversion_error;
  const auto& items = compiled->items;
  std::size_t pos = 0, next_target = 0;
  int scale = 0;
  for (std::size_t i = 0;; ++i) {
    if (i == items.size()) {
      if (next_target == targets.size() || !compiled->reversion_has_data) break;
      if (!lines.next(line)) return ReadStatus::end_of_file;
      pos = 0;
      i = compiled->reversion;
    }
    const Item& item = items[i];
    switch (item.op) {
      case Op::skip: pos += static_cast<std::size_t>(item.width); break;
      case Op::tab: pos = static_cast<std::size_t>(item.width - 1); break;
      case Op::scale: scale = item.width; break;
      case Op::literal: pos += item.literal_len; break;
      case Op::next_line:
        if (!lines.next(line)) return ReadStatus::end_of_file;
        pos = 0;
        break;
      default:
        if (next_target == targets.size()) return ReadStatus::ok;
        if (!read_data(item, line, pos, targets[next_target++], scale)) return ReadStatus::conversion_error;
    }
  }
  return ReadStatus::ok;
}

}  // namespace

ReadStatus read(const Layout& layout, LineSource& source, std::span<const Target> targets) {
  SourceLines lines(source);
  return read_record(layout, lines, targets);
}

ReadStatus read(const Layout& layout, LineSource& source, std::initializer_list<Target> targets) {
  return read(layout, source, std::span<const Target>(targets.begin(), targets.size()));
}

ReadStatus read_internal(const Layout& layout, std::string_view text, std::span<const Target> targets) {
  InternalLines lines(text);
  return read_record(layout, lines, targets);
}

ReadStatus read_internal(const Layout& layout, std::string_view text, std::initializer_list<Target> targets) {
  return read_internal(layout, text, std::span<const Target>(targets.begin(), targets.size()));
}

}  // namespace halveron::records
