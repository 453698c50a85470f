// Every fast path of the field conversions gives exactly the plain path's bytes or value.

#include "records/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace halveron::records {
namespace {

// Describes one output field; scale is the Fortran P factor, as the failure messages print it.
struct Field {
  int width, decimals, scale;
};

// Values of every kind: random bit patterns (all exponents, subnormals), values near powers
// of ten and near rounding ties, and the ones the report tables print.
std::vector<float> values() {
  // 9.9996 and 99.995 lie where rounding can carry into a new leading digit; 1e-45 is the smallest
  // subnormal and 3.4e38 is close to the largest real.
  std::vector<float> out = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 9.9996f, 99.995f, 1e-38f, 3.4e38f, 1e-45f, 2.4135f};
  // The seed is fixed so that a failure comes back on the next run.
  std::mt19937 random(20261222);
  for (int k = 0; k < 20000; ++k) {
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    // Patterns with all exponent bits set are infinities or NaN and are left out, about one in
    // 256.
    if (std::isfinite(v)) out.push_back(v);
  }
  std::uniform_real_distribution<float> mantissa(1.0f, 10.0f);
  for (int e = -12; e <= 12; ++e) {
    for (int k = 0; k < 300; ++k) out.push_back(mantissa(random) * std::pow(10.0f, static_cast<float>(e)));
  }
  return out;
}

TEST(FastPaths, FixedAndExponentFieldsAreThePlainPathsBytes) {
  const std::vector<float> all = values();
  // Narrow fields such as F6.0 cannot hold large values, so what both paths write on overflow is
  // compared as well.
  const Field fixed[] = {{10, 2, 0}, {8, 3, 0}, {12, 5, 0}, {6, 0, 0}, {10, 4, 2}, {10, 2, -1}, {20, 9, 0}};
  const Field exponent[] = {{10, 3, 1}, {11, 4, 1}, {13, 6, 1}, {12, 4, 0}, {14, 5, 2}, {12, 5, -1}, {16, 8, 1}};
  char fast[64], plain[64];
  for (float v : all) {
    for (const Field& f : fixed) {
      format_fixed(v, f.width, f.decimals, f.scale, fast);
      plain::format_fixed(v, f.width, f.decimals, f.scale, plain);
      // The strings are built from the width, so nothing depends on a terminating NUL.
      ASSERT_EQ(std::string(fast, f.width), std::string(plain, f.width))
          << "F" << f.width << "." << f.decimals << " " << f.scale << "P of " << v;
    }
    for (const Field& f : exponent) {
      format_exponent(v, f.width, f.decimals, f.scale, fast);
      plain::format_exponent(v, f.width, f.decimals, f.scale, plain);
      ASSERT_EQ(std::string(fast, f.width), std::string(plain, f.width))
          << "E" << f.width << "." << f.decimals << " " << f.scale << "P of " << v;
    }
  }
}

TEST(FastPaths, ShortRealFieldsReadToThePlainPathsValue) {
  std::mt19937 random(7);
  // A point position at or beyond the digit count leaves the field without a point. Only then can
  // the decimals argument matter: under the Fortran rule, 123 with 2 decimals reads as 1.23.
  std::uniform_int_distribution<int> digit(0, 9), length(1, 8), point(0, 9);
  // Includes the Fortran forms with D and with a bare sign; the two empty entries leave a quarter
  // of the fields without an exponent.
  const char* exponents[] = {"", "", "E3", "E-4", "D+2", "-5", "E10", "E-10"};
  for (int k = 0; k < 50000; ++k) {
    std::string field = k % 3 == 0 ? "-" : "";
    const int n = length(random);
    const int at = point(random);
    for (int i = 0; i < n; ++i) {
      if (i == at) field.push_back('.');
      field.push_back(static_cast<char>('0' + digit(random)));
    }
    // The sign repeats every 3 fields and the exponent every 8, so each exponent meets both signs
    // within 24.
    field += exponents[k % 8];
    for (int decimals : {0, 2}) {
      float fast = 0, plain = 0;
      const bool a = parse_real(field, decimals, 0, fast);
      const bool b = plain::parse_real(field, decimals, 0, plain);
      ASSERT_EQ(a, b) << field;
      // Comparing bits tells -0 from 0 and catches a difference in the last place.
      ASSERT_EQ(std::bit_cast<std::uint32_t>(fast), std::bit_cast<std::uint32_t>(plain)) << field << " d=" << decimals;
    }
  }
}

}  // namespace
}  // namespace halveron::records
