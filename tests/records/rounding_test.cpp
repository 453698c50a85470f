// The written digits of reals against glibc's printf, which converts the exact binary
// value and rounds ties to even, over floats of every magnitude.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

}  // namespace
}  // namespace halveron::records
