#pragma once
// Exact decimal digits of a 32-bit real by integer arithmetic, rounded to nearest with
// ties to even. Each function returns false when its intermediate values would not fit
// in 128 bits; the caller then takes the slower printf route.

#include <cstdint>

namespace halveron::records {

// round_half_even(|x| * 10^s) when it is below 2^64.
bool scaled_integer(float x, int s, std::uint64_t& n);

// The first `count` (at most 19) significant digits of |x| (x not zero) as one integer,
// rounded, and the power of ten of the first digit.
bool significant_integer(float x, int count, std::uint64_t& n, int& exponent);

// Writes the decimal digits of n backwards, ending just before `end`; returns the first digit.
char* digits_before(std::uint64_t n, char* end);

// The digits of |x| * 10^s rounded to an integer, without leading zeros ("0" for zero).
bool scaled_digits(float x, int s, char* out, int& len);

// The first `count` significant digits of |x| (x not zero), rounded, and the power of ten
// of the first digit, so that |x| is close to d.ddd * 10^exponent.
bool significant_digits(float x, int count, char* out, int& exponent);

}  // namespace halveron::records
