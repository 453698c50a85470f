/*
 * Builds a CSV table of profiles in memory, one row per junction. A graphics state supplies the
 * labels and units for the header, and the labels also decide which records become columns. The
 * helpers handle encoding, quoting and number text.
 */
#include "engine/profiles.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <memory>

#include "graphics/units.h"
#include "records/record.h"

namespace halveron::engine {

namespace {

// The unit names are Windows-1252 (the micro sign is byte 0xB5); the CSV file is UTF-8.
std::string utf8_from_latin1(std::string_view text) {
  std::string out;
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x80) {
      out.push_back(ch);
    } else {
      // Two-byte UTF-8: the top two bits go into the lead byte, the low six into the next. 0xB5
      // becomes 0xC2 0xB5.
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return out;
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char ch : text) {
    // A quote inside a quoted field is doubled: a"b is written as "a""b".
    if (ch == '"') quoted.push_back('"');
    quoted.push_back(ch);
  }
  quoted.push_back('"');
  return quoted;
}

// to_chars without a precision gives the shortest text that reads back to the same float, with a
// point whatever the locale; 32 characters are ample for it.
void append_real(std::string& out, float value) {
  std::array<char, 32> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

std::string heading(const graphics::GraphicsState& g, int r) {
  const std::string label(records::trimmed(g.plot_label[static_cast<std::size_t>(r)]));
  const std::string unit(records::trimmed(g.unit_name(g.plot_unit[static_cast<std::size_t>(r)], 1)));
  std::string text = label;
  if (!unit.empty()) text.append(" (").append(unit).append(")");
  // Converted first, quoted last, so the quotes enclose the finished text.
  return csv_field(utf8_from_latin1(text));
}

}  // namespace

std::string profiles_csv(const Profiles& p, std::string_view cons_code) {
  const auto labels = std::make_unique<graphics::GraphicsState>();
  graphics::GraphicsState& g = *labels;
  // The labels and units have to be in place before the loop below reads them.
  graphics::UNITS(g);
  graphics::set_conservative_unit(g, cons_code);
  std::array<bool, graphics::kPlotRecords + 1> listed{};
  std::string out = "junction,river mile,river kilometre";
  for (int r = 1; r <= graphics::kPlotRecords; ++r) {
    // Decided once and used again for the rows, so header and cells cannot get out of step.
    // Records count from 1; record 0 is the river kilometre column.
    listed[static_cast<std::size_t>(r)] = !records::trimmed(g.plot_label[static_cast<std::size_t>(r)]).empty();
    if (listed[static_cast<std::size_t>(r)]) out.append(",").append(heading(g, r));
  }
  out += "\r\n";

  for (int j = 1; j <= p.points; ++j) {
    // Junctions count from 1, the arrays from 0. With no points the table is just its header.
    const auto k = static_cast<std::size_t>(j - 1);
    out += std::to_string(j);
    out.push_back(',');
    append_real(out, p.mile[k]);
    out.push_back(',');
    append_real(out, p.record[0][k]);
    for (int r = 1; r <= graphics::kPlotRecords; ++r) {
      if (!listed[static_cast<std::size_t>(r)]) continue;
      out.push_back(',');
      append_real(out, p.record[static_cast<std::size_t>(r)][k]);
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace halveron::engine
