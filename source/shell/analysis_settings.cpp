/*
 * Reads, holds and writes the remembered values as an ordered list of key and value pairs.
 * read_settings loads the file and gives it to parse, which takes all lines or none;
 * write_settings looks at the header of a file already there and then replaces it with what text()
 * builds. Order matters because repeated keys are the rows of a table. number_text and number_of
 * convert the numbers kept in the values.
 */
#include "shell/analysis_settings.h"

#include "records/record.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/files/files.h"

namespace halveron::shell {

namespace {

// The message in parse spells this number out, so the two must change together.
constexpr std::size_t kLongestLine = 4096;

bool key_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

// The first line of `text` without its line end.
std::string_view first_line(std::string_view text) {
  // Without a line end find gives npos, and substr then takes the whole text.
  std::string_view line = text.substr(0, text.find('\n'));
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::optional<AnalysisSettings> AnalysisSettings::parse(std::string_view text, const std::string& name,
                                                        std::vector<std::string>& errors) {
  // An editor may have put a byte order mark in front, which would make the header comparison
  // fail.
  text = records::without_byte_order_mark(text);
  AnalysisSettings settings;
  // The caller's list may already hold messages; only those added from here on make the parse
  // fail.
  const std::size_t before = errors.size();
  if (first_line(text) != kSettingsHeader) {
    errors.push_back(name + ":1: not a settings file of the desktop program (its first line differs)");
    return std::nullopt;
  }
  int number = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // Counted before any line is skipped, so messages give the line number an editor shows.
    if (++number == 1) continue;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank and '!' lines are not stored, so they are gone after the next write.
    if (line.empty() || line.front() == '!') continue;
    const std::string where = name + ":" + std::to_string(number) + ": ";
    // k ends at the first character after the key: for "runs 200" it is 4, giving key "runs" and
    // value "200". Only one blank is taken off, so further blanks belong to the value.
    std::size_t k = 0;
    while (k < line.size() && key_character(line[k])) ++k;
    if (line.size() > kLongestLine) errors.push_back(where + "line longer than 4096 characters");
    else if (k == 0) errors.push_back(where + "a line starts with a key of a-z, 0-9, '.' or '_'");
    else if (k < line.size() && line[k] != ' ') errors.push_back(where + "a blank must follow the key");
    else if (line.find('\0') != std::string_view::npos) errors.push_back(where + "a NUL character in the line");
    else settings.entries_.emplace_back(line.substr(0, k), k < line.size() ? line.substr(k + 1) : std::string_view{});
  }
  if (errors.size() != before) return std::nullopt;
  return settings;
}

std::string AnalysisSettings::text() const {
  std::string out(kSettingsHeader);
  out += '\n';
  // An empty value is written as the bare key, which parse reads back as empty.
  for (const auto& [key, value] : entries_) out += key + (value.empty() ? "" : " " + value) + '\n';
  return out;
}

// A key present with an empty value gives that empty value, not the fallback.
std::string AnalysisSettings::value(std::string_view key, const std::string& fallback) const {
  for (const auto& [k, v] : entries_)
    if (k == key) return v;
  return fallback;
}

std::vector<std::string> AnalysisSettings::values(std::string_view key) const {
  std::vector<std::string> found;
  for (const auto& [k, v] : entries_)
    if (k == key) found.push_back(v);
  return found;
}

// Values without line ends only: a line end would start a line of its own.
void AnalysisSettings::set_all(std::string_view key, const std::vector<std::string>& values) {
  // The old lines go first and the new ones join the end, so an empty list removes the key.
  std::erase_if(entries_, [key](const auto& e) { return e.first == key; });
  for (std::string v : values) {
    // NUL goes too: parse refuses a line holding one, and with it the whole file.
    std::erase_if(v, [](char c) { return c == '\n' || c == '\r' || c == '\0'; });
    entries_.emplace_back(std::string(key), std::move(v));
  }
}

std::string settings_path(const std::string& deck) { return deck + ".analyses"; }

namespace {

bool read_whole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  // An empty file sets the failure state of `buffer`, not of `in`, so it counts as read, with
  // empty text.
  buffer << in.rdbuf();
  text = buffer.str();
  return !in.bad();
}

}  // namespace

AnalysisSettings read_settings(const std::string& deck, std::string& message) {
  message.clear();
  const std::string path = settings_path(deck);
  if (!engine::file_exists(path)) return {};
  std::string text;
  if (!read_whole(path, text)) {
    message = "cannot read " + path;
    return {};
  }
  std::vector<std::string> errors;
  std::optional<AnalysisSettings> settings = AnalysisSettings::parse(text, path, errors);
  if (!settings) {
    // parse adds at least one message whenever it returns nothing, so front() exists.
    message = errors.front();
    return {};
  }
  return *settings;
}

bool write_settings(const std::string& deck, const AnalysisSettings& settings, std::string& error) {
  const std::string path = settings_path(deck);
  if (engine::file_exists(path)) {
    std::string text;
    // A file that cannot be read is refused as well, since its owner cannot be told.
    if (!read_whole(path, text) || first_line(text) != kSettingsHeader) {
      error = "will not write over " + path + ": the desktop program did not create it";
      return false;
    }
  }
  if (engine::replace_file(path, settings.text())) return true;
  error = "cannot write " + path;
  return false;
}

std::string number_text(double value) {
  char text[64];
  // to_chars ignores the locale, so the decimal point stays a point, and it writes no terminating
  // NUL; r.ptr marks the end.
  const auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

std::optional<double> number_of(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  // Reading must reach the end of the text, so "12 mg" is refused; "inf" and "nan" parse but fail
  // the finite test.
  if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace halveron::shell
