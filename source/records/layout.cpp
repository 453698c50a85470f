// Parsing of layout texts into CompiledLayout, and the cache behind layout().

#include "records/layout.h"

#include <cctype>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace halveron::records {

namespace {

constexpr int max_width = 1000;           // far beyond any line of the system
constexpr std::size_t max_items = 100000;  // guards against runaway nested repeats
constexpr int max_depth = 20;              // parentheses nested deeper are surely a typo

class Parser {
 public:
  Parser(std::string_view text, CompiledLayout& out) : s_(text), out_(out) {}

  void run() {
    skip_blanks();
    if (!eat('(')) return fail("a layout must begin with '('");
    if (!list(out_.items, true)) return;
    skip_blanks();
    if (i_ != s_.size()) return fail("text after the closing ')'");
  }

 private:
  std::string_view s_;
  CompiledLayout& out_;
  std::size_t i_ = 0;
  int depth_ = 0;

  void fail(const std::string& what) {
    if (out_.error.empty()) out_.error = what + " (at column " + std::to_string(i_ + 1) + ")";
  }
  bool failed() const { return !out_.error.empty(); }

  void skip_blanks() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }
  char peek() {
    skip_blanks();
    return i_ < s_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(s_[i_]))) : '\0';
  }
  bool eat(char c) {
    if (peek() != c) return false;
    ++i_;
    return true;
  }
  bool is_digit(char c) const { return c >= '0' && c <= '9'; }

  // An unsigned decimal number; false (and an error) when none or too large.
  bool number(int& n, const char* what) {
    if (!is_digit(peek())) {
      fail(std::string("expected ") + what);
      return false;
    }
    long value = 0;
    while (i_ < s_.size() && is_digit(s_[i_])) {
      value = value * 10 + (s_[i_] - '0');
      if (value > max_width) {
        fail(std::string(what) + " too large");
        return false;
      }
      ++i_;
    }
    n = static_cast<int>(value);
    return true;
  }

  // The items up to and including the ')' that closes the list.
  bool list(std::vector<Item>& items, bool top) {
    if (eat(')')) return true;
    for (;;) {
      bool was_slash = peek() == '/';
      if (!item(items, top)) return false;
      if (eat(')')) return true;
      if (eat(',')) {
        if (peek() == ')') {
          fail("expected an item after ','");
          return false;
        }
        continue;
      }
      if (was_slash || peek() == '/') continue;  // a slash separates items on its own
      if (peek() == '\0') fail("missing ')'");
      else fail(std::string("unexpected '") + peek() + "'");
      return false;
    }
  }

  bool add(std::vector<Item>& items, const Item& item) {
    if (items.size() >= max_items) {
      fail("layout expands to too many items");
      return false;
    }
    items.push_back(item);
    return true;
  }

  bool repeated(std::vector<Item>& items, const std::vector<Item>& body, int count) {
    for (int r = 0; r < count; ++r)
      for (const Item& it : body)
        if (!add(items, it)) return false;
    return true;
  }

  bool group(std::vector<Item>& items, bool top, int count) {
    if (top) out_.reversion = items.size();
    if (++depth_ > max_depth) {
      fail("parentheses nested too deep");
      return false;
    }
    std::vector<Item> body;
    if (!list(body, false)) return false;
    --depth_;
    return repeated(items, body, count);
  }

  bool literal(std::vector<Item>& items) {
    ++i_;  // opening quote
    Item it{Op::literal};
    it.literal_pos = static_cast<std::uint32_t>(out_.literals.size());
    for (;;) {
      if (i_ >= s_.size()) {
        fail("unterminated text");
        return false;
      }
      char c = s_[i_++];
      if (c == '\'') {
        if (i_ < s_.size() && s_[i_] == '\'') ++i_;  // a doubled quote stands for one
        else break;
      }
      out_.literals.push_back(c);
    }
    it.literal_len = static_cast<std::uint32_t>(out_.literals.size() - it.literal_pos);
    return add(items, it);
  }

  // A data code starting at its letter: A[w], Iw[.m], Fw.d, Ew.d, Lw.
  bool data(std::vector<Item>& items, int count) {
    char letter = peek();
    ++i_;
    Item it{};
    switch (letter) {
      case 'A':
        it.op = Op::text;
        it.width = -1;
        if (is_digit(peek()) && !number(it.width, "width")) return false;
        break;
      case 'I':
        it.op = Op::integer;
        it.decimals = -1;
        if (!number(it.width, "width after I")) return false;
        if (eat('.') && !number(it.decimals, "minimum digits after '.'")) return false;
        break;
      case 'F':
      case 'E':
        it.op = letter == 'F' ? Op::fixed : Op::exponent;
        if (!number(it.width, "width")) return false;
        if (!eat('.')) {
          fail(std::string(1, letter) + " needs decimals (" + letter + "w.d)");
          return false;
        }
        if (!number(it.decimals, "decimals")) return false;
        break;
      case 'L':
        it.op = Op::logical;
        if (!number(it.width, "width after L")) return false;
        break;
      default:
        --i_;
        fail(std::string("unknown code '") + letter + "'");
        return false;
    }
    if (it.width == 0) {
      fail("a width of 0");
      return false;
    }
    out_.has_data = true;
    for (int r = 0; r < count; ++r)
      if (!add(items, it)) return false;
    return true;
  }

  bool item(std::vector<Item>& items, bool top) {
    char c = peek();
    if (c == '\'') return literal(items);
    if (c == '/') {
      ++i_;
      return add(items, Item{Op::next_line});
    }
    if (c == '(') {
      ++i_;
      return group(items, top, 1);
    }
    if (c == 'T') {
      ++i_;
      Item it{Op::tab};
      if (!number(it.width, "column after T")) return false;
      if (it.width == 0) {
        fail("column 0 after T");
        return false;
      }
      return add(items, it);
    }
    if (c == 'X') {
      fail("X needs a count (nX)");
      return false;
    }
    if (c == '-' || c == '+') {
      ++i_;
      int k = 0;
      if (!number(k, "scale factor")) return false;
      if (peek() != 'P') {
        fail("a sign is allowed only before P");
        return false;
      }
      return scale(items, top, c == '-' ? -k : k);
    }
    if (is_digit(c)) {
      int n = 0;
      if (!number(n, "count")) return false;
      char after = peek();
      if (after == 'P') return scale(items, top, n);
      if (n == 0) {
        fail("a repeat count of 0");
        return false;
      }
      if (after == 'X') {
        ++i_;
        Item it{Op::skip};
        it.width = n;
        return add(items, it);
      }
      if (after == '(') {
        ++i_;
        return group(items, top, n);
      }
      return data(items, n);
    }
    if (c == '\0') {
      fail("missing ')'");
      return false;
    }
    return data(items, 1);
  }

  // kP, optionally followed at once by the real code it scales (1PE10.3).
  bool scale(std::vector<Item>& items, bool top, int k) {
    ++i_;  // P
    Item it{Op::scale};
    it.width = k;
    if (!add(items, it)) return false;
    char next = peek();
    if (next == 'F' || next == 'E' || is_digit(next)) return item(items, top);
    return true;
  }
};

// Folds each run of skips into the data code that follows it (past scale factors, which
// move nothing); a run that ends otherwise stays one skip. A run never spans the
// reversion point, where a new line restarts.
void fold_skips(CompiledLayout& compiled) {
  const auto& items = compiled.items;
  auto& out = compiled.write_items;
  int pending = 0;
  auto flush = [&] {
    if (pending == 0) return;
    Item skip{Op::skip};
    skip.width = pending;
    out.push_back(skip);
    pending = 0;
  };
  for (std::size_t i = 0; i <= items.size(); ++i) {
    if (i == compiled.reversion) {
      flush();
      compiled.write_reversion = out.size();
    }
    if (i == items.size()) break;
    const Item& it = items[i];
    if (it.op == Op::skip) {
      pending += it.width;
    } else if (is_data(it.op)) {
      out.push_back(it);
      out.back().skip_before = pending;
      pending = 0;
    } else if (it.op == Op::scale) {
      out.push_back(it);  // moves nothing, so a skip may pass it: 4X,1P,E10.3 is 1P,4X,E10.3
    } else {
      flush();
      out.push_back(it);
    }
  }
  flush();
}

// The data fields up to the first line break, where a card's columns end; the columns move
// as the readers move them.
void place_fields(CompiledLayout& compiled) {
  int pos = 0;
  for (const Item& item : compiled.items) {
    switch (item.op) {
      case Op::text: compiled.fields.push_back({FieldKind::text, pos + 1, item.width, 0}); break;
      case Op::integer: compiled.fields.push_back({FieldKind::integer, pos + 1, item.width, 0}); break;
      case Op::fixed:
      case Op::exponent: compiled.fields.push_back({FieldKind::real, pos + 1, item.width, item.decimals}); break;
      default: break;
    }
    switch (item.op) {
      case Op::tab: pos = item.width - 1; break;
      case Op::literal: pos += static_cast<int>(item.literal_len); break;
      case Op::scale: break;
      case Op::next_line: return;
      default: pos += item.width; break;
    }
  }
}

void finish(CompiledLayout& compiled) {
  place_fields(compiled);
  for (std::size_t i = compiled.reversion; i < compiled.items.size(); ++i)
    if (is_data(compiled.items[i].op)) compiled.reversion_has_data = true;
  fold_skips(compiled);
}

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

std::shared_ptr<const CompiledLayout> compile(std::string_view text) {
  auto compiled = std::make_shared<CompiledLayout>();
  Parser(text, *compiled).run();
  if (!compiled->error.empty()) {
    compiled->items.clear();
    compiled->has_data = false;
  }
  finish(*compiled);
  return compiled;
}

bool Layout::valid() const { return compiled_ != nullptr && compiled_->error.empty(); }

namespace {

struct CachedLayout {
  const char* address = nullptr;      // of the text last looked up in this slot
  const std::string* text = nullptr;  // its key in the shared cache, which never moves
  const Layout* layout = nullptr;
};

const std::unordered_map<std::string, Layout, TextHash, std::equal_to<>>::value_type& shared_layout(std::string_view text) {
  static std::mutex guard;
  static std::unordered_map<std::string, Layout, TextHash, std::equal_to<>> cache;
  std::lock_guard<std::mutex> lock(guard);
  auto found = cache.find(text);
  if (found != cache.end()) return *found;
  // Map nodes never move, so the reference stays valid while the cache grows.
  return *cache.emplace(std::string(text), Layout(compile(text))).first;
}

}  // namespace

const Layout& layout(std::string_view text) {
  // Layouts are nearly always literals at fixed addresses: a small cache of this thread, by
  // address and checked by text, spares the lock and the hash of the shared cache.
  thread_local CachedLayout recent[64];
  CachedLayout& slot = recent[(reinterpret_cast<std::uintptr_t>(text.data()) >> 3) % 64];
  if (slot.address == text.data() && slot.text != nullptr && *slot.text == text) return *slot.layout;
  const auto& entry = shared_layout(text);
  slot = {text.data(), &entry.first, &entry.second};
  return entry.second;
}

const std::vector<LayoutField>& layout_fields(std::string_view text) {
  static const std::vector<LayoutField> none;
  const CompiledLayout* compiled = layout(text).compiled();
  return compiled != nullptr ? compiled->fields : none;
}

std::string layout_error(std::string_view text) { return compile(text)->error; }

}  // namespace halveron::records
