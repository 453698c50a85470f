/*
 * Carries formatted text from a run to its report and its main window. A Report appends records to
 * one buffer, which goes to the file when it reaches kFlushAt and again on close, or stays whole
 * in memory. Write failures do not interrupt the run; they are remembered in failed_ until the
 * next opening. Window text is formatted separately and handed over line by line.
 */
#include "model/run.h"

#include <ctime>

namespace halveron::model {

namespace {
constexpr std::size_t kFlushAt = 1 << 16;  // the report buffer is written out at this size
}  // namespace

void CollectingSink::line(std::string_view text) {
  text_.append(text);
  text_.push_back('\n');
}

Report::~Report() { close(); }

// Closing first writes out what an earlier report still holds; its failure flag is then reset, so
// call close() beforehand to learn that result. If the file cannot be created, file_ stays null
// and later writes are dropped.
bool Report::open(const std::string& path) {
  close();
  buffer_.clear();
  failed_ = false;
  in_memory_ = false;
  owned_ = true;
  file_ = std::fopen(path.c_str(), "wb");
  buffer_.reserve(kFlushAt + 4096);  // one allocation, not a string doubling up to the flush
  return file_ != nullptr;
}

void Report::open_stream(std::FILE* file) {
  close();
  buffer_.clear();
  failed_ = false;
  in_memory_ = false;
  owned_ = false;
  file_ = file;
  buffer_.reserve(kFlushAt + 4096);
}

// close() has left file_ null, which is what keeps flush_if_full from ever emptying the buffer in
// this mode.
void Report::open_in_memory() {
  close();
  buffer_.clear();
  failed_ = false;
  in_memory_ = true;
}

// In-memory text survives the close and can still be read with text(). Closing twice is harmless:
// the second call finds no file and returns the same result.
bool Report::close() {
  if (file_ != nullptr) {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      failed_ = true;
    }
    buffer_.clear();
    // A stream from open_stream belongs to the caller, so it is flushed and left open.
    if (owned_ ? std::fclose(file_) != 0 : std::fflush(file_) != 0) failed_ = true;
    file_ = nullptr;
  }
  in_memory_ = false;
  return !failed_;
}

void Report::write(const records::Layout& layout, std::initializer_list<records::Value> values) {
  if (!is_open()) return;
  records::write(layout, values, buffer_);
  flush_if_full();
}

void Report::write(const records::Layout& layout, std::span<const records::Value> values) {
  if (!is_open()) return;
  records::write(layout, values, buffer_);
  flush_if_full();
}

void Report::write_text(std::string_view lines) {
  if (!is_open()) return;
  if (file_ != nullptr && lines.size() >= kFlushAt) {  // a whole run's report: no copy into the buffer
    // Text already buffered must go out before the large block, or the report would be out of
    // order.
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) failed_ = true;
    buffer_.clear();
    if (std::fwrite(lines.data(), 1, lines.size(), file_) != lines.size()) failed_ = true;
    return;
  }
  buffer_.append(lines);
  flush_if_full();
}

void Report::flush_if_full() {
  if (file_ == nullptr || buffer_.size() < kFlushAt) return;
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) failed_ = true;
  // Cleared even after a failed write, so the buffer cannot grow without limit; failed_ keeps the
  // failure.
  buffer_.clear();
}

LocalTime local_time_now() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  // tm counts years from 1900 and months from 0.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min};
}

namespace {
// A final line end adds no empty line: "a\nb" and "a\nb\n" both send two lines. Empty lines in
// between are kept, and empty text sends nothing.
void send_lines(MessageSink* window, const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    window->line(std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
}
}  // namespace

void to_report(Run& run, const records::Layout& layout, std::initializer_list<records::Value> values) {
  if (run.report != nullptr) run.report->write(layout, values);
}

void to_window(Run& run, const records::Layout& layout, std::initializer_list<records::Value> values) {
  to_window(run.window, layout, values);
}

void to_window(MessageSink* window, const records::Layout& layout, std::initializer_list<records::Value> values) {
  if (window == nullptr) return;
  std::string text;
  records::write(layout, values, text);
  send_lines(window, text);
}

void report_then_window(Run& run, const records::Layout& layout, std::initializer_list<records::Value> values) {
  to_report(run, layout, values);
  to_window(run, layout, values);
}

void window_then_report(Run& run, const records::Layout& layout, std::initializer_list<records::Value> values) {
  to_window(run, layout, values);
  to_report(run, layout, values);
}

}  // namespace halveron::model
