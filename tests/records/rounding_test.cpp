// The written digits of reals against glibc's printf, which converts the exact binary
// value and rounds ties to even, over floats of every magnitude.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "records/record.h"

namespace halveron::records {
namespace {

std::string written(const Layout& layout, float value) {
  std::string out;
  write(layout, {value}, out);
  out.pop_back();
  std::size_t first = out.find_first_not_of(' ');
  return first == std::string::npos ? out : out.substr(first);
}

std::string printed(const char* format, int decimals, float value) {
  char text[128];
  std::snprintf(text, sizeof text, format, decimals, static_cast<double>(value));
  std::string s = text;
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s = s.substr(1);  // rounded zero
  return s;
}

// Random finite floats: uniform bit patterns cover every exponent, the second half
// sits where report values live, including ties such as 0.125.
std::vector<float> samples() {
  std::mt19937 random(20261222);
  std::vector<float> values;
  while (values.size() < 100000) {
    float x = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (std::isfinite(x)) values.push_back(x);
  }
  std::uniform_int_distribution<int> eighths(-80000, 80000);
  std::uniform_real_distribution<float> plain(-1000.0f, 1000.0f);
  for (int i = 0; i < 50000; ++i) values.push_back(static_cast<float>(eighths(random)) / 8.0f);
  for (int i = 0; i < 50000; ++i) values.push_back(plain(random));
  return values;
}

TEST(Rounding, FixedPointMatchesExactConversion) {
  const Layout* layouts[] = {&layout("(F60.0)"), &layout("(F60.1)"), &layout("(F60.2)"), &layout("(F60.3)"),
                             &layout("(F60.4)"), &layout("(F60.5)"), &layout("(F60.7)")};
  const int decimals[] = {0, 1, 2, 3, 4, 5, 7};
  int failures = 0;
  for (float x : samples()) {
    for (int i = 0; i < 7 && failures < 10; ++i) {
      std::string expected = printed("%.*f", decimals[i], x);
      if (decimals[i] == 0) expected += '.';
      if (expected.size() > 60) expected = std::string(60, '*');
      std::string got = written(*layouts[i], x);
      if (got != expected) {
        ++failures;
        ADD_FAILURE() << "F60." << decimals[i] << " of " << std::hexfloat << x << ": " << got << " != " << expected;
      }
    }
  }
}

TEST(Rounding, ExponentMatchesExactConversion) {
  const Layout* layouts[] = {&layout("(1P,E20.0)"), &layout("(1P,E20.3)"), &layout("(1P,E20.4)"),
                             &layout("(1P,E20.8)")};
  const int decimals[] = {0, 3, 4, 8};
  int failures = 0;
  for (float x : samples()) {
    for (int i = 0; i < 4 && failures < 10; ++i) {
      std::string expected = printed("%.*E", decimals[i], x);
      std::size_t e = expected.find('E');
      if (decimals[i] == 0) expected = expected.substr(0, e) + "." + expected.substr(e);
      std::string got = written(*layouts[i], x);
      if (got != expected) {
        ++failures;
        ADD_FAILURE() << "1P,E20." << decimals[i] << " of " << std::hexfloat << x << ": " << got << " != " << expected;
      }
    }
  }
}

// Right-aligned in `width` columns; the 0 before the point goes only to make it fit.
std::string fitted(std::string text, std::size_t width) {
  const std::string sign = text[0] == '-' ? "-" : "";
  if (text.size() > width && text.compare(sign.size(), 2, "0.") == 0) text = sign + text.substr(sign.size() + 1);
  if (text.size() > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

// 0.dddE+xx with `digits` significant digits, from printf's d.ddE+xx.
std::string fraction_form(float x, int digits) {
  if (x == 0.0f) return "0." + std::string(static_cast<std::size_t>(digits), '0') + "E+00";
  std::string e = printed("%.*E", digits - 1, x);
  std::size_t at = e.find('E');
  bool negative = e[0] == '-';
  std::string mantissa = e.substr(negative, 1) + e.substr(negative + 2, at - negative - 2);  // without the point
  int exponent = std::stoi(e.substr(at + 1)) + 1;
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  return (negative ? "-0." : "0.") + mantissa + tail;
}

// The widths of the report tables, where a field is often full and the zero before the
// point or the whole field gives way.
TEST(Rounding, ReportWidthsMatchExactConversion) {
  int failures = 0;
  for (float x : samples()) {
    const std::string expected[] = {fitted(printed("%.*f", 3, x), 10), fitted(printed("%.*f", 2, x), 6),
                                    fitted(fraction_form(x, 3), 10), fitted(fraction_form(x, 4), 10),
                                    fitted(printed("%.*E", 3, x), 10)};
    const Layout* layouts[] = {&layout("(F10.3)"), &layout("(F6.2)"), &layout("(E10.3)"), &layout("(E10.4)"),
                               &layout("(1P,E10.3)")};
    for (int i = 0; i < 5 && failures < 10; ++i) {
      std::string out;
      write(*layouts[i], {x}, out);
      out.pop_back();
      if (out != expected[i]) {
        ++failures;
        ADD_FAILURE() << "layout " << i << " of " << std::hexfloat << x << ": '" << out << "' != '" << expected[i] << "'";
      }
    }
  }
}

// The free form as printf gives it: "%.6e" tells the decimal exponent of the rounded value,
// then "%.6E" outside 0.1 to 1e7, otherwise "%#.*f" with 6 - exponent decimals.
std::string free_printed(float x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6e", static_cast<double>(x));
  int exponent = std::atoi(std::strchr(text, 'e') + 1);
  if (exponent < -1 || exponent > 6) std::snprintf(text, sizeof text, "%.6E", static_cast<double>(x));
  else std::snprintf(text, sizeof text, "%#.*f", 6 - exponent, static_cast<double>(x));
  return text;
}

TEST(Rounding, FreeFormMatchesPrintf) {
  std::vector<float> values = samples();
  for (float x : {9.9999996f, 0.099999994f, 0.09999999f, 9999999.5f, 1.0e7f, 0.1f, 1.0e-45f, 3.4028235e38f})
    values.insert(values.end(), {x, -x});
  int failures = 0;
  for (float x : values) {
    if (x == 0.0f || failures >= 10) continue;
    std::string out;
    write_free({x}, out);
    std::string expected(1, ' ');
    expected += free_printed(x);
    expected += '\n';
    if (out != expected) {
      ++failures;
      ADD_FAILURE() << std::hexfloat << x << ": '" << out << "' != '" << expected << "'";
    }
  }
}

}  // namespace
}  // namespace halveron::records
