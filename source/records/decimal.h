#pragma once
// Exact decimal digits of a 32-bit real by integer arithmetic, rounded to nearest with
// ties to even. Each function returns false when its intermediate values would not fit
// in 128 bits; the caller then takes the slower printf route.

namespace halveron::records {

// The digits of |x| * 10^s rounded to an integer, without leading zeros ("0" for zero).
bool scaled_digits(float x, int s, char* out, int& len);

// The first `count` significant digits of |x| (x not zero), rounded, and the power of ten
// of the first digit, so that |x| is close to d.ddd * 10^exponent.
bool significant_digits(float x, int count, char* out, int& exponent);

}  // namespace halveron::records
