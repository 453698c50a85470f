// Writing records: walks the compiled items, one value per data code.

#include <cstring>

#include "records/layout.h"
#include "records/numbers.h"

namespace halveron::records {

namespace {

// The line being built at the end of `out`; `pos` is the next column (0-based). The string
// grows in blank-filled steps ahead of the text, so a field is formatted straight into it
// with no resize per field; finish() cuts it back to what was written.
class LineWriter {
 public:
  explicit LineWriter(std::string& out)
      : out_(out), data_(out.data()), limit_(out.size()), start_(out.size()), end_(out.size()) {}

  // Room for n characters at the current column; later output overwrites earlier.
  char* reserve(std::size_t n) {
    const std::size_t at = start_ + pos_;
    extend_to(at + n);
    pos_ += n;
    return data_ + at;
  }
  void put(std::string_view text) {
    if (!text.empty()) std::memcpy(reserve(text.size()), text.data(), text.size());
  }
  void move_to(std::size_t column) {
    pos_ = column;
    extend_to(start_ + pos_);
  }
  void skip(std::size_t n) { move_to(pos_ + n); }
  void end_line() {
    extend_to(end_ + 1);
    data_[end_ - 1] = '\n';
    start_ = end_;
    pos_ = 0;
  }
  void finish() { out_.resize(end_); }

 private:
  static constexpr std::size_t step = 160;  // a table line and more: one growth per line, few blanks to spare
  void extend_to(std::size_t end) {
    if (end <= end_) return;
    if (end > limit_) {
      out_.resize(end + step, ' ');
      data_ = out_.data();
      limit_ = out_.size();
    }
    end_ = end;
  }
  std::string& out_;
  char* data_;          // out_.data(), renewed when out_ grows
  std::size_t limit_;   // out_.size()
  std::size_t start_;
  std::size_t end_;  // the end of the text written; blanks follow up to limit_
  std::size_t pos_ = 0;
};

void mismatch(const Item& item, LineWriter& line) {
  int width = item.width < 0 ? 1 : item.width;
  std::memset(line.reserve(static_cast<std::size_t>(width)), '*', static_cast<std::size_t>(width));
}

// A value whose kind does not match its code is a programming error; it shows as asterisks.
void write_data(const Item& item, const Value& value, int scale, LineWriter& line) {
  const auto width = static_cast<std::size_t>(item.width);
  switch (item.op) {
    case Op::integer:
      if (const auto* v = std::get_if<std::int32_t>(&value))
        return format_integer(*v, item.width, item.decimals, line.reserve(width));
      break;
    case Op::fixed:
      if (const auto* v = std::get_if<float>(&value))
        return format_fixed(*v, item.width, item.decimals, scale, line.reserve(width));
      break;
    case Op::exponent:
      if (const auto* v = std::get_if<float>(&value))
        return format_exponent(*v, item.width, item.decimals, scale, line.reserve(width));
      break;
    case Op::logical:
      if (const auto* v = std::get_if<bool>(&value)) return format_logical(*v, item.width, line.reserve(width));
      break;
    case Op::text:
      if (const auto* v = std::get_if<std::string_view>(&value)) {
        if (item.width < 0) return line.put(*v);
        if (v->size() >= width) return line.put(v->substr(0, width));
        char* field = line.reserve(width);
        std::memset(field, ' ', width - v->size());
        if (!v->empty()) std::memcpy(field + (width - v->size()), v->data(), v->size());
        return;
      }
      break;
    default:
      break;
  }
  mismatch(item, line);
}

// One pass over the items: control items act on the line, each data item takes the next
// value; the record ends at the first data item without one.
void write_items(const CompiledLayout& compiled, std::span<const Value> values, LineWriter& line) {
  const Item* const items = compiled.write_items.data();
  const std::size_t count = compiled.write_items.size();
  const Value* next = values.data();
  const Value* const last = next + values.size();
  int scale = 0;
  for (std::size_t i = 0;; ++i) {
    if (i == count) {
      // Values left over: a new line from the last top-level group (or the start).
      if (next == last || !compiled.reversion_has_data) return;
      line.end_line();
      i = compiled.write_reversion;
    }
    const Item& item = items[i];
    switch (item.op) {
      case Op::skip: line.skip(static_cast<std::size_t>(item.width)); break;
      case Op::tab: line.move_to(static_cast<std::size_t>(item.width - 1)); break;
      case Op::next_line: line.end_line(); break;
      case Op::scale: scale = item.width; break;
      case Op::literal: line.put(compiled.literal(item)); break;
      default:
        if (item.skip_before != 0) line.skip(static_cast<std::size_t>(item.skip_before));
        if (next == last) return;
        write_data(item, *next++, scale, line);
        break;
    }
  }
}

}  // namespace

void write(const Layout& layout, std::span<const Value> values, std::string& out) {
  if (!layout.valid()) {
    out += "?LAYOUT?\n";
    return;
  }
  LineWriter line(out);
  write_items(*layout.compiled(), values, line);
  line.end_line();
  line.finish();
}

void write(const Layout& layout, std::initializer_list<Value> values, std::string& out) {
  write(layout, std::span<const Value>(values.begin(), values.size()), out);
}

std::string write_internal(const Layout& layout, std::initializer_list<Value> values, int length) {
  std::string lines;
  write(layout, values, lines);
  return fixed(std::string_view(lines).substr(0, lines.find('\n')), length);
}

// Free form: a blank, then every value after one blank; integers in as many digits as
// they need, reals with 7 significant digits (see format_free_real), logicals T or F.
void write_free(std::span<const Value> values, std::string& out) {
  char text[32];
  for (const Value& value : values) {
    out.push_back(' ');
    if (const auto* i = std::get_if<std::int32_t>(&value)) out.append(text, static_cast<std::size_t>(format_free_integer(*i, text)));
    else if (const auto* f = std::get_if<float>(&value)) out.append(text, static_cast<std::size_t>(format_free_real(*f, text)));
    else if (const auto* b = std::get_if<bool>(&value)) out.push_back(*b ? 'T' : 'F');
    else out.append(std::get<std::string_view>(value));
  }
  if (values.empty()) out.push_back(' ');
  out.push_back('\n');
}

void write_free(std::initializer_list<Value> values, std::string& out) {
  write_free(std::span<const Value>(values.begin(), values.size()), out);
}

}  // namespace halveron::records
