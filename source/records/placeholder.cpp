// Placeholder so that the skeleton links while the record library is being written.
#include "records/record.h"

namespace halveron::records {
// Formatting and reading do no work here: the writers leave their output string untouched, the
// line sources yield no line, and each read reports end of file without setting a target, so a
// loop that reads until then stops at once. Only the two string helpers at the end compute a
// result.
struct CompiledLayout {};
bool Layout::valid() const { return false; }
// Every text gets the same function-local object, so the reference stays good after the call.
const Layout& layout(std::string_view) { static Layout none; return none; }
std::string layout_error(std::string_view) { return "not built"; }
void write(const Layout&, std::span<const Value>, std::string&) {}
void write(const Layout&, std::initializer_list<Value>, std::string&) {}
std::string write_internal(const Layout&, std::initializer_list<Value>, int length) { return std::string(length, ' '); }
void write_free(std::span<const Value>, std::string&) {}
void write_free(std::initializer_list<Value>, std::string&) {}
struct TextFile::Impl {};
TextFile::TextFile() = default;
TextFile::~TextFile() = default;
bool TextFile::open(const std::string&) { return false; }
bool TextFile::is_open() const { return false; }
void TextFile::close() {}
void TextFile::rewind() {}
bool TextFile::next(std::string&) { return false; }
StringLines::StringLines(std::string text) : text_(std::move(text)) {}
bool StringLines::next(std::string&) { return false; }
ReadStatus read(const Layout&, LineSource&, std::span<const Target>) { return ReadStatus::end_of_file; }
ReadStatus read(const Layout&, LineSource&, std::initializer_list<Target>) { return ReadStatus::end_of_file; }
ReadStatus read_internal(const Layout&, std::string_view, std::span<const Target>) { return ReadStatus::end_of_file; }
ReadStatus read_internal(const Layout&, std::string_view, std::initializer_list<Target>) { return ReadStatus::end_of_file; }
// Cuts, then pads on the right: with length 4, "ABCDE" gives "ABCD" and "AB" gives "AB" plus two
// blanks. A negative length would turn into a huge unsigned count.
std::string fixed(std::string_view text, int length) { std::string s(text.substr(0, length)); s.resize(length, ' '); return s; }
// Leading blanks stay; an empty or all-blank text gives an empty view. The result points into the
// caller's characters, which must outlive it.
std::string_view trimmed(std::string_view text) { auto e = text.find_last_not_of(' '); return e == std::string_view::npos ? std::string_view() : text.substr(0, e + 1); }
}  // namespace halveron::records
