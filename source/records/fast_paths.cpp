// The fast paths of the field conversions. See fast_paths.h for why they exist and how they
// are held to the plain paths.

#include "records/fast_paths.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "records/decimal.h"

namespace halveron::records::fast {

namespace {

void stars(int width, char* out) { std::memset(out, '*', static_cast<std::size_t>(width)); }

}  // namespace

// The fast paths below write straight into the field from its right end: no text is
// built elsewhere and copied. The blanks left of it go in overlapping stores of fixed
// size, so the few blanks of a field need no call to memset.
void blanks(char* from, char* to) {
  static constexpr char eight[] = "        ";
  const auto n = to - from;
  if (n >= 8) {
    if (n > 16) std::memset(from, ' ', static_cast<std::size_t>(n));
    std::memcpy(from, eight, 8);
    std::memcpy(to - 8, eight, 8);
  } else if (n >= 4) {
    std::memcpy(from, eight, 4);
    std::memcpy(to - 4, eight, 4);
  } else if (n >= 2) {
    std::memcpy(from, eight, 2);
    std::memcpy(to - 2, eight, 2);
  } else if (n == 1) {
    *from = ' ';
  }
}

namespace {

// The lowest `count` digits of n, leading zeros included, written backwards before p, two
// at a time; returns the digits left over (n / 10^count).
std::uint64_t put_digits(std::uint64_t n, int count, char*& p) {
  for (; count >= 2; count -= 2) {
    const auto pair = static_cast<std::size_t>(n % 100) * 2;
    n /= 100;
    p -= 2;
    std::memcpy(p, digit_pairs + pair, 2);
  }
  if (count == 1) {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  return n;
}

int digit_count(std::uint64_t n) {
  int count = 1;
  for (std::uint64_t limit = 10; count < 20 && n >= limit; limit *= 10) ++count;
  return count;
}

}  // namespace

// Fw.d from |x| * 10^(d+k) rounded to one 64-bit integer, the usual case; false when the
// value or the decimals need the general route. The caller has checked d + 1 <= w.
bool fixed_from_integer(float value, int width, int decimals, int scale, char* out) {
  const int s = decimals + scale;
  std::uint64_t n = 0;
  if (!scaled_exactly(value, s, n) && (s < 0 || !scaled_integer(value, s, n))) return false;
  char* p = out + width;
  const std::uint64_t whole = put_digits(n, decimals, p);
  *--p = '.';
  const bool negative = std::signbit(value) && n != 0;
  const auto room = p - out - negative;  // columns left for the integer part
  if (whole == 0) {
    if (room < 0) {
      stars(width, out);
      return true;
    }
    if (room > 0) *--p = '0';  // the 0 before the point goes only to make it fit
  } else {
    const int digits = digit_count(whole);
    if (room < digits) {
      stars(width, out);
      return true;
    }
    put_digits(whole, digits, p);
  }
  if (negative) *--p = '-';
  blanks(out, p);
  return true;
}

// Ew.d with kP from the significant digits as one 64-bit integer; false when the digits
// or the zeros after "0." need the general route.
bool exponent_from_integer(float value, int width, int significant, int scale, char* out) {
  if (significant > 19 || -scale > 20) return false;
  std::uint64_t n = 0;
  int exponent = 0;
  if (value != 0.0f) {
    if (!significant_integer(value, significant, n, exponent)) return false;
    exponent += 1 - scale;
  }
  const int a = exponent < 0 ? -exponent : exponent;
  const bool negative = std::signbit(value) && value != 0.0f;
  const bool optional_zero = scale <= 0;
  int len = negative + (optional_zero ? 2 - scale : 1) + significant + 4;  // 4: exponent
  const bool drop_zero = len > width && optional_zero;
  len -= drop_zero;
  if (a > 999 || len > width) {
    stars(width, out);
    return true;
  }
  char* p = out + width;
  *--p = static_cast<char>('0' + a % 10);
  *--p = static_cast<char>('0' + a / 10 % 10);
  if (a > 99) *--p = static_cast<char>('0' + a / 100);
  *--p = exponent < 0 ? '-' : '+';
  if (a <= 99) *--p = 'E';  // a three-digit exponent takes the letter's place
  if (optional_zero) {  // 0.[-k zeros]ddd
    put_digits(n, significant, p);
    for (int i = 0; i < -scale; ++i) *--p = '0';
    *--p = '.';
    if (!drop_zero) *--p = '0';
  } else {  // k digits, the point, the rest
    n = put_digits(n, significant - scale, p);
    *--p = '.';
    put_digits(n, scale, p);
  }
  if (negative) *--p = '-';
  blanks(out, p);
  return true;
}

namespace {

// The first `count` (at most 9) significant digits of a normal float whose digits lie within
// 10^0..10^12 of it: one exact double product, rounded ties to even on the integer. The
// power of ten from the binary exponent is the true one or one too low, which the product
// shows. False for the other floats, which take significant_integer.
bool significant_integer_short(float x, int count, std::uint64_t& n, int& exponent) {
  const int field = static_cast<int>((std::bit_cast<std::uint32_t>(x) >> 23) & 0xff);
  if (field == 0) return false;  // subnormal
  int guess = ((field - 127) * 78913) >> 18;  // floor(log2 * log10(2))
  int s = count - 1 - guess;
  if (s < 0 || s > 12) return false;
  const double a = std::fabs(static_cast<double>(x));
  double y = a * exact_powers[static_cast<std::size_t>(s)];
  const double top = exact_powers[static_cast<std::size_t>(count)];
  if (y >= top) {
    if (--s < 0) return false;
    ++guess;
    y = a * exact_powers[static_cast<std::size_t>(s)];
  } else if (y < exact_powers[static_cast<std::size_t>(count - 1)]) {
    return false;  // never, while the guess is not too high; kept so that it cannot print wrong digits
  }
  n = static_cast<std::uint64_t>((y + 0x1p52) - 0x1p52);
  if (static_cast<double>(n) == top) {  // 9.9996 to 4 digits: one place up it is 1000 exactly
    n /= 10;
    ++guess;
  }
  exponent = guess;
  return true;
}

}  // namespace

// 1P,Ew.d, the form of the report tables: one digit before the point and, for any float, a
// two-digit exponent, so the field always fits when w >= d + 7. False for the other cases.
bool exponent_one_before_point(float value, int width, int decimals, char* out) {
  if (decimals > 8 || width < decimals + 7) return false;  // 9 digits stay within 32 bits
  std::uint64_t n = 0;
  int exponent = 0;
  if (value != 0.0f && !significant_integer_short(value, decimals + 1, n, exponent) &&
      !significant_integer(value, decimals + 1, n, exponent))
    return false;
  const int a = exponent < 0 ? -exponent : exponent;
  if (a > 99) return false;
  char* p = out + width - 2;
  std::memcpy(p, digit_pairs + 2 * a, 2);
  *--p = exponent < 0 ? '-' : '+';
  *--p = 'E';
  auto digits = static_cast<std::uint32_t>(n);
  int left = decimals;
  for (; left >= 2; left -= 2, digits /= 100) {
    p -= 2;
    std::memcpy(p, digit_pairs + 2 * (digits % 100), 2);
  }
  if (left == 1) {
    *--p = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  *--p = '.';
  *--p = static_cast<char>('0' + digits);
  if (std::signbit(value) && value != 0.0f) *--p = '-';
  blanks(out, p);
  return true;
}


// Up to 7 digits and a power of ten up to 10^10 are both exact floats, so one correctly
// rounded multiplication or division gives the nearest float, as strtof does.
bool exact_small(const char* text, int len, int power, float& value) {
  static constexpr float tens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  const bool negative = text[0] == '-';
  std::uint32_t digits = 0;
  for (int i = negative; i < len; ++i) digits = digits * 10 + static_cast<std::uint32_t>(text[i] - '0');
  float magnitude = static_cast<float>(digits);
  magnitude = power >= 0 ? magnitude * tens[power] : magnitude / tens[-power];
  value = negative ? -magnitude : magnitude;
  return true;
}


}  // namespace halveron::records::fast
