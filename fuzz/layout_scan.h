#pragma once
// Finds every layout literal of the code base (each one is written as
// layout("...") somewhere under source/) and works out which kinds of variable a
// read with it fills, so a fuzz target can apply every layout the program uses.

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace halveron::fuzz {

// Kinds of variable, in the order the data codes of a layout consume them.
enum class Kind { text, integer, real, logical };

struct DataCode {
  Kind kind;
  int width;  // columns of a text field; 0 when the code gives none
};

// The body of a C++ string literal that starts just after its opening quote at `i`;
// `i` is left after the closing quote.
inline std::string cpp_literal(const std::string& src, std::size_t& i) {
  std::string out;
  while (i < src.size() && src[i] != '"') {
    char c = src[i++];
    if (c == '\\' && i < src.size()) {
      char e = src[i++];
      switch (e) {
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        default: out.push_back(e); break;  // \" \\ \'
      }
    } else {
      out.push_back(c);
    }
  }
  ++i;
  return out;
}

// Every distinct literal passed to layout("...") in the .h and .cpp files under `root`.
inline std::vector<std::string> scan_layouts(const std::filesystem::path& root) {
  std::set<std::string> found;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    auto ext = it->path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string src = buffer.str();
    const std::string key = "layout(\"";
    for (std::size_t at = src.find(key); at != std::string::npos; at = src.find(key, at)) {
      bool word_start = at == 0 || !(std::isalnum(static_cast<unsigned char>(src[at - 1])) || src[at - 1] == '_');
      std::size_t i = at + key.size();
      std::string text = cpp_literal(src, i);
      if (word_start && !text.empty() && text.front() == '(') found.insert(text);
      at = i;
    }
  }
  return {found.begin(), found.end()};
}

// The data codes of a layout, with repeat counts expanded (at most `limit` of them).
class DataCodes {
 public:
  DataCodes(const std::string& text, std::size_t limit) : s_(text), limit_(limit) {
    if (!s_.empty() && s_[0] == '(') {
      ++i_;
      group(out_);
    }
  }
  const std::vector<DataCode>& codes() const { return out_; }

 private:
  int number() {
    int n = 0;
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) n = n * 10 + (s_[i_++] - '0');
    return n;
  }
  void add(std::vector<DataCode>& into, const std::vector<DataCode>& items, int repeat) {
    for (int r = 0; r < repeat; ++r)
      for (const auto& d : items)
        if (into.size() < limit_) into.push_back(d);
  }
  // Items up to the closing parenthesis of the current group.
  void group(std::vector<DataCode>& into) {
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == ')') { ++i_; return; }
      if (c == ',' || c == '/' || c == ':' || c == ' ') { ++i_; continue; }
      if (c == '\'') { skip_literal(); continue; }
      int repeat = 1;
      bool counted = std::isdigit(static_cast<unsigned char>(c)) != 0;
      if (counted) repeat = number();
      if (i_ >= s_.size()) return;
      char code = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[i_++])));
      if (code == '(') {
        std::vector<DataCode> inner;
        group(inner);
        add(into, inner, counted ? repeat : 1);
        continue;
      }
      int width = number();
      if (i_ < s_.size() && s_[i_] == '.') { ++i_; number(); }
      switch (code) {
        case 'A': add(into, {{Kind::text, width}}, repeat); break;
        case 'I': add(into, {{Kind::integer, 0}}, repeat); break;
        case 'F': case 'E': case 'D': case 'G': add(into, {{Kind::real, 0}}, repeat); break;
        case 'L': add(into, {{Kind::logical, 0}}, repeat); break;
        default: break;  // X, T, P and anything else consume no value
      }
    }
  }
  void skip_literal() {
    ++i_;
    while (i_ < s_.size()) {
      if (s_[i_] == '\'') {
        if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') { i_ += 2; continue; }
        ++i_;
        return;
      }
      ++i_;
    }
  }

  const std::string& s_;
  std::size_t i_ = 0;
  std::size_t limit_;
  std::vector<DataCode> out_;
};

}  // namespace halveron::fuzz
