/*
 * Turns numbers and strings into text for tables and messages; the functions share no state and do
 * not call each other.
 */
#include "engine/files/csv_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace halveron::engine {

std::string shortest_text(float value) {
  char text[32];
  // to_chars writes no terminating zero, so the string is bounded by r.ptr.
  const auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

std::string significant_text(double value, int digits, std::optional<std::string_view> not_finite) {
  if (not_finite && !std::isfinite(value)) return std::string(*not_finite);
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

std::string fixed_text(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char ch : text) {
    // A quote is written twice: a"b becomes "a""b", while plain ab is returned above without
    // quotes.
    if (ch == '"') quoted.push_back('"');
    quoted.push_back(ch);
  }
  quoted.push_back('"');
  return quoted;
}

}  // namespace halveron::engine
