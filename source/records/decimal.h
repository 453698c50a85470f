#pragma once
// Exact decimal digits of a 32-bit real by integer arithmetic, rounded to nearest with
// ties to even. Each function returns false when its intermediate values would not fit
// in 128 bits; the caller then takes the slower printf route.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace halveron::records {

// 10^0 to 10^12: 5^12 < 2^28, so each is exact in a double and so is its product with any
// float, whose 24 significant bits leave 52 in all.
inline constexpr std::array<double, 13> exact_powers = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6,
                                                        1e7, 1e8, 1e9, 1e10, 1e11, 1e12};

// round_half_even(|x| * 10^s) for s in [0, 12] from that exact product: adding 2^52 leaves
// no fraction bits, so the sum is rounded to an integer, ties to even. False when the
// product is 2^52 or more (or x is not finite).
inline bool scaled_exactly(float x, int s, std::uint64_t& n) {
  if (s < 0 || s > 12) return false;
  const double y = std::fabs(static_cast<double>(x)) * exact_powers[static_cast<std::size_t>(s)];
  if (!(y < 0x1p52)) return false;
  n = static_cast<std::uint64_t>((y + 0x1p52) - 0x1p52);
  return true;
}

// round_half_even(|x| * 10^s) when it is below 2^64.
bool scaled_integer(float x, int s, std::uint64_t& n);

// The first `count` (at most 19) significant digits of |x| (x not zero) as one integer,
// rounded, and the power of ten of the first digit.
bool significant_integer(float x, int count, std::uint64_t& n, int& exponent);

// "00" to "99" back to back.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of n backwards, ending just before `end`; returns the first digit.
char* digits_before(std::uint64_t n, char* end);

// The digits of |x| * 10^s rounded to an integer, without leading zeros ("0" for zero).
bool scaled_digits(float x, int s, char* out, int& len);

// The first `count` significant digits of |x| (x not zero), rounded, and the power of ten
// of the first digit, so that |x| is close to d.ddd * 10^exponent.
bool significant_digits(float x, int count, char* out, int& exponent);

}  // namespace halveron::records
