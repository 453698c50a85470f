#pragma once
// Fixed-column records: a layout in edit-descriptor notation, e.g. "(A8,2X,F10.0)",
// is compiled once and then applied to write values into lines or to read lines
// into variables. Nothing here throws; reads report their outcome as a ReadStatus.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace halveron::records {

// One value handed to a write: integer, real, logical or text (written at its full length).
using Value = std::variant<std::int32_t, float, bool, std::string_view>;

// A text variable of fixed declared length; a read leaves *value exactly `length` characters long.
struct Text {
  std::string* value;
  int length;
};

// A variable that a read fills.
using Target = std::variant<std::int32_t*, float*, bool*, Text>;

enum class ReadStatus {
  ok,
  end_of_file,       // no line was left to read
  conversion_error,  // a numeric or logical field held a character it cannot hold
};

struct CompiledLayout;  // the parsed list of items; defined in layout.h

// A compiled layout. Cheap to copy; the compiled items are shared and immutable.
class Layout {
 public:
  Layout() = default;
  explicit Layout(std::shared_ptr<const CompiledLayout> compiled) : compiled_(std::move(compiled)) {}
  const CompiledLayout* compiled() const { return compiled_.get(); }
  bool valid() const;

 private:
  std::shared_ptr<const CompiledLayout> compiled_;
};

// The compiled layout for `text`, parsed on first use and cached for the life of the program.
// A malformed layout is a programming error (a test compiles every layout of the code base);
// should one slip through it writes a line "?LAYOUT?" and every read of it fails to convert.
const Layout& layout(std::string_view text);

// Empty when `text` is a well-formed layout, otherwise what is wrong with it.
std::string layout_error(std::string_view text);

// Writes one record: appends one or more lines to `out`, each ended by '\n'.
// A value whose kind does not match its code (a float for an I code) is written as
// asterisks across the field; reads of a mismatched target fail to convert.
void write(const Layout& layout, std::span<const Value> values, std::string& out);
void write(const Layout& layout, std::initializer_list<Value> values, std::string& out);

// Internal write: the first line of the record, blank-padded or cut to `length` characters.
std::string write_internal(const Layout& layout, std::initializer_list<Value> values, int length);

// List-directed ("free") output of a few diagnostic values: a leading blank on the line,
// values separated by blanks. Appends one line ended by '\n'.
void write_free(std::span<const Value> values, std::string& out);
void write_free(std::initializer_list<Value> values, std::string& out);

// A source of lines for reads.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line without its line end; false at end of file.
  virtual bool next(std::string& line) = 0;
};

// A UTF-8 byte-order mark, which some editors put before the first line of a text file, is no
// part of that line: every reader of the user's files drops it here, so a file saved with one
// reads exactly like its twin without.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
std::string_view without_byte_order_mark(std::string_view text);
void drop_byte_order_mark(std::string& text);

// A text file read line by line. One trailing carriage return is stripped from every
// line, so a deck written on Windows reads exactly like its LF twin; the first line loses a
// byte-order mark.
class TextFile : public LineSource {
 public:
  TextFile();
  ~TextFile() override;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool open(const std::string& path);  // false when the file cannot be opened for reading
  bool is_open() const;
  void close();
  void rewind();  // back to the first line; the line counter restarts at 0
  bool next(std::string& line) override;
  int lines_read() const { return lines_read_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int lines_read_ = 0;
};

// Lines held in memory (tests, internal reads of several records).
class StringLines : public LineSource {
 public:
  explicit StringLines(std::string text);
  bool next(std::string& line) override;
  void rewind() { pos_ = 0; }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

// Reads one record: starts at the next unread line of `source`; each '/' moves to the next line.
ReadStatus read(const Layout& layout, LineSource& source, std::span<const Target> targets);
ReadStatus read(const Layout& layout, LineSource& source, std::initializer_list<Target> targets);

// Internal read of a fixed-length text (a card first read as text, then decoded).
ReadStatus read_internal(const Layout& layout, std::string_view text, std::span<const Target> targets);
ReadStatus read_internal(const Layout& layout, std::string_view text, std::initializer_list<Target> targets);

// Blank-pads or cuts `text` to exactly `length` characters.
std::string fixed(std::string_view text, int length);

// `text` without its trailing blanks.
std::string_view trimmed(std::string_view text);

}  // namespace halveron::records
