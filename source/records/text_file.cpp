// Line sources (a text file, lines in memory) and the small text helpers.

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "records/record.h"

namespace halveron::records {

namespace {

// One trailing carriage return goes, so CRLF and LF files read alike.
void strip_cr(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

struct TextFile::Impl {
  std::FILE* file = nullptr;
  std::string buffer;      // bytes read from the file and not yet handed out
  std::size_t start = 0;   // first unconsumed byte of `buffer`
  bool at_end = false;

  void reset() {
    buffer.clear();
    start = 0;
    at_end = false;
  }
  bool fill() {
    if (at_end) return false;
    if (start > 0) {
      buffer.erase(0, start);
      start = 0;
    }
    char chunk[65536];
    std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
    if (n == 0) {
      at_end = true;
      return false;
    }
    buffer.append(chunk, n);
    return true;
  }
};

TextFile::TextFile() : impl_(std::make_unique<Impl>()) {}
TextFile::~TextFile() { close(); }

bool TextFile::open(const std::string& path) {
  close();
  // Only regular files hold lines: a named pipe would block the open until someone writes
  // to it, and a device such as /dev/zero never ends.
  struct stat named {};
  if (stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  struct stat info {};
  // A directory opens on some systems but has no lines: refuse it here.
  if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(file);
    return false;
  }
  impl_->file = file;
  impl_->reset();
  lines_read_ = 0;
  return true;
}

bool TextFile::is_open() const { return impl_->file != nullptr; }

void TextFile::close() {
  if (impl_->file != nullptr) std::fclose(impl_->file);
  impl_->file = nullptr;
  impl_->reset();
  lines_read_ = 0;
}

void TextFile::rewind() {
  if (impl_->file == nullptr) return;
  std::rewind(impl_->file);
  impl_->reset();
  lines_read_ = 0;
}

bool TextFile::next(std::string& line) {
  Impl& f = *impl_;
  if (f.file == nullptr) return false;
  std::size_t searched = f.start;
  for (;;) {
    const char* base = f.buffer.data();
    const void* newline = std::memchr(base + searched, '\n', f.buffer.size() - searched);
    if (newline != nullptr) {
      std::size_t end = static_cast<std::size_t>(static_cast<const char*>(newline) - base);
      line.assign(base + f.start, end - f.start);
      f.start = end + 1;
      break;
    }
    searched = f.buffer.size() - f.start;  // offset relative to the start after fill()
    if (!f.fill()) {
      if (f.start == f.buffer.size()) return false;
      line.assign(f.buffer, f.start, std::string::npos);  // last line without a line end
      f.start = f.buffer.size();
      break;
    }
  }
  strip_cr(line);
  if (lines_read_ == 0) drop_byte_order_mark(line);
  ++lines_read_;
  return true;
}

std::string_view without_byte_order_mark(std::string_view text) {
  return text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? text.substr(kByteOrderMark.size()) : text;
}

void drop_byte_order_mark(std::string& text) {
  if (text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) text.erase(0, kByteOrderMark.size());
}

StringLines::StringLines(std::string text) : text_(std::move(text)) {}

bool StringLines::next(std::string& line) {
  if (pos_ >= text_.size()) return false;
  std::size_t end = text_.find('\n', pos_);
  if (end == std::string::npos) end = text_.size();
  line.assign(text_, pos_, end - pos_);
  pos_ = end + 1;
  strip_cr(line);
  return true;
}

std::string fixed(std::string_view text, int length) {
  std::string result(text.substr(0, static_cast<std::size_t>(length < 0 ? 0 : length)));
  result.resize(static_cast<std::size_t>(length < 0 ? 0 : length), ' ');
  return result;
}

std::string_view trimmed(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

}  // namespace halveron::records
