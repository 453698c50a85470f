// A finite float is m * 2^e with m < 2^24 and -149 <= e <= 104, so |x| * 10^s is a
// ratio of integers that fits in 128 bits for the decimals a line can show.

#include "records/decimal.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace halveron::records {

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr int max_power = 38;  // 10^38 < 2^127

constexpr std::array<u128, max_power + 1> powers = [] {
  std::array<u128, max_power + 1> p{};
  p[0] = 1;
  for (int i = 1; i <= max_power; ++i) p[i] = p[i - 1] * 10;
  return p;
}();

struct Binary {
  std::uint32_t m;
  int e;
};

Binary split(float x) {
  auto bits = std::bit_cast<std::uint32_t>(x);
  std::uint32_t field = (bits >> 23) & 0xff;
  std::uint32_t fraction = bits & 0x7fffff;
  if (field == 0) return {fraction, -149};
  return {fraction | 0x800000, static_cast<int>(field) - 150};
}

// round_half_even(a / 2^shift), shift in [1, 127].
u128 shift_rounded(u128 a, int shift) {
  u128 n = a >> shift;
  u128 rest = a & ((u128(1) << shift) - 1);
  u128 half = u128(1) << (shift - 1);
  if (rest > half || (rest == half && (n & 1) != 0)) ++n;
  return n;
}

// round_half_even(a / d), d < 2^127.
u128 divide_rounded(u128 a, u128 d) {
  u128 n = a / d;
  u128 rest = a - n * d;
  if (2 * rest > d || (2 * rest == d && (n & 1) != 0)) ++n;
  return n;
}

// round_half_even(a / d) in 64 bits, d > 0.
std::uint64_t divide_rounded64(std::uint64_t a, std::uint64_t d) {
  std::uint64_t n = a / d;
  std::uint64_t rest = a - n * d;
  if (rest > d - rest || (rest == d - rest && (n & 1) != 0)) ++n;
  return n;
}

// The common cases of scaled() in 64 bits, where the arithmetic of u128 (its division a
// library call) is not needed; false outside them.
bool scaled64(Binary b, int s, std::uint64_t& n) {
  if (s >= 0) {
    if (s > 12 || b.e >= 0 || b.e <= -64) return false;  // m * 10^12 < 2^64
    const std::uint64_t a = std::uint64_t(b.m) * static_cast<std::uint64_t>(powers[s]);
    const int shift = -b.e;
    n = a >> shift;
    const std::uint64_t rest = a & ((std::uint64_t(1) << shift) - 1);
    const std::uint64_t half = std::uint64_t(1) << (shift - 1);
    if (rest > half || (rest == half && (n & 1) != 0)) ++n;
    return true;
  }
  if (-s > 19 || b.e > 39) return false;
  const auto d = static_cast<std::uint64_t>(powers[-s]);
  if (b.e >= 0) {
    n = divide_rounded64(std::uint64_t(b.m) << b.e, d);
    return true;
  }
  if (-b.e >= 64 || (d >> (64 + b.e)) != 0) return false;
  n = divide_rounded64(b.m, d << -b.e);
  return true;
}

// round_half_even(m * 2^e * 10^s), or false when it does not fit.
bool scaled(Binary b, int s, u128& n) {
  if (b.m == 0) {
    n = 0;
    return true;
  }
  if (std::uint64_t narrow = 0; scaled64(b, s, narrow)) {
    n = narrow;
    return true;
  }
  if (s >= 0) {
    if (s > 31) return false;  // m * 10^s must stay below 2^128
    u128 a = u128(b.m) * powers[s];
    if (b.e >= 0) {
      if ((a >> (127 - b.e)) != 0) return false;
      n = a << b.e;
    } else {
      if (-b.e > 127) return false;
      n = shift_rounded(a, -b.e);
    }
    return true;
  }
  if (-s > max_power) return false;
  u128 d = powers[-s];
  if (b.e >= 0) {
    n = divide_rounded(u128(b.m) << b.e, d);
    return true;
  }
  if (-b.e >= 127 || (d >> (127 + b.e)) != 0) return false;
  n = divide_rounded(b.m, d << -b.e);
  return true;
}

}  // namespace

char* digits_before(std::uint64_t n, char* end) {
  while (n >= 100) {
    const auto pair = static_cast<std::size_t>(n % 100) * 2;
    n /= 100;
    *--end = digit_pairs[pair + 1];
    *--end = digit_pairs[pair];
  }
  if (n >= 10) {
    *--end = digit_pairs[n * 2 + 1];
    *--end = digit_pairs[n * 2];
  } else {
    *--end = static_cast<char>('0' + n);
  }
  return end;
}

namespace {

int to_digits(u128 n, char* out) {
  char reversed[40];
  char* end = reversed + sizeof reversed;
  char* p = end;
  while (n > UINT64_MAX) {
    *--p = static_cast<char>('0' + static_cast<int>(n % 10));
    n /= 10;
  }
  p = digits_before(static_cast<std::uint64_t>(n), p);
  const auto len = static_cast<int>(end - p);
  for (int i = 0; i < len; ++i) out[i] = p[i];
  return len;
}

}  // namespace

bool scaled_integer(float x, int s, std::uint64_t& n) {
  if (scaled_exactly(x, s, n)) return true;
  u128 wide = 0;
  if (!scaled(split(x), s, wide) || wide > UINT64_MAX) return false;
  n = static_cast<std::uint64_t>(wide);
  return true;
}

namespace {

constexpr int min_power10 = -46, max_power10 = 39;  // around every finite float

// 10^t in double for t in [min_power10, max_power10]; close enough for a first guess.
constexpr std::array<double, max_power10 - min_power10 + 1> powers_double = [] {
  std::array<double, max_power10 - min_power10 + 1> p{};
  double up = 1.0, down = 1.0;
  for (int t = 0; t <= max_power10; ++t, up *= 10.0) p[static_cast<std::size_t>(t - min_power10)] = up;
  for (int t = 0; t >= min_power10; --t, down /= 10.0) p[static_cast<std::size_t>(t - min_power10)] = down;
  return p;
}();

// floor(log10 |x|) as a guess that is right all but very near a power of ten.
int decimal_exponent_guess(Binary b, float x) {
  int log2 = b.e + 31 - std::countl_zero(b.m);
  int guess = (log2 * 78913) >> 18;  // log10(2) is about 78913 / 2^18
  if (guess + 1 <= max_power10 &&
      std::fabs(static_cast<double>(x)) >= powers_double[static_cast<std::size_t>(guess + 1 - min_power10)])
    ++guess;
  return guess;
}

}  // namespace

bool significant_integer(float x, int count, std::uint64_t& n, int& exponent) {
  if (count < 1 || count > 19) return false;
  Binary b = split(x);
  if (b.m == 0) return false;
  int guess = decimal_exponent_guess(b, x);
  // A guess one off gives a digit too many or too few; rounding that carries into a new
  // digit (9.9996 to 4 digits) also gives one too many, and one place up gives 1000.
  for (;;) {
    u128 wide = 0;
    if (std::uint64_t narrow = 0; scaled_exactly(x, count - 1 - guess, narrow)) wide = narrow;
    else if (!scaled(b, count - 1 - guess, wide) || wide > UINT64_MAX) return false;
    if (wide >= powers[count]) {
      ++guess;
    } else if (wide < powers[count - 1]) {
      --guess;
    } else {
      n = static_cast<std::uint64_t>(wide);
      exponent = guess;
      return true;
    }
  }
}

bool scaled_digits(float x, int s, char* out, int& len) {
  u128 n = 0;
  if (!scaled(split(x), s, n)) return false;
  len = to_digits(n, out);
  return true;
}

bool significant_digits(float x, int count, char* out, int& exponent) {
  if (count < 1 || count > 31) return false;
  Binary b = split(x);
  if (b.m == 0) return false;
  // floor(log10 |x|) is this estimate or one more: log10(2) is about 78913 / 2^18.
  int log2 = b.e + 31 - std::countl_zero(b.m);
  int guess = (log2 * 78913) >> 18;
  u128 n = 0;
  if (!scaled(b, count - 1 - guess, n)) return false;
  // A guess one too low gives a digit too many; so does rounding that carries into a new
  // digit (9.9996 to 4 digits), where rounding again one place up gives 1000.
  while (n >= powers[count]) {
    ++guess;
    if (!scaled(b, count - 1 - guess, n)) return false;
  }
  exponent = guess;
  to_digits(n, out);
  return true;
}

}  // namespace halveron::records
