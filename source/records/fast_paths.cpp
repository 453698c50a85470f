// The fast paths of the field conversions. See fast_paths.h for why they exist and how they
// are held to the plain paths.

#include "records/fast_paths.h"

#include <array>
#include <bit>
#include <cstdint>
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

namespace {

constexpr std::array<std::uint64_t, 10> kTens = {1,      10,      100,      1000,      10000,
                                                 100000, 1000000, 10000000, 100000000, 1000000000};
constexpr std::array<double, 23> kDoubleTens = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Whether m * 10^q reads as the float a (positive, normal). The exact value is rounded once to
// a double (m and 10^|q| are exact doubles) and then to a float; the second rounding gives the
// float nearest the exact value unless the double lies at or next to the midpoint of two
// floats, which `unsure` reports.
bool reads_back(std::uint64_t m, int q, float a, bool& unsure) {
  const double scale = kDoubleTens[static_cast<std::size_t>(q < 0 ? -q : q)];
  const double v = q < 0 ? static_cast<double>(m) / scale : static_cast<double>(m) * scale;
  const std::uint64_t below = std::bit_cast<std::uint64_t>(v) & ((std::uint64_t{1} << 29) - 1);
  const std::uint64_t half = std::uint64_t{1} << 28;
  if (below + 1 >= half && below <= half + 1) unsure = true;
  return static_cast<float>(v) == a;
}

// The digits of d (k of them) written at p.
void put_all(std::uint64_t d, int k, char* p) {
  char* end = p + k;
  put_digits(d, k, end);
}

}  // namespace

bool shortest(float value, char* out, int& len) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const int field = static_cast<int>((bits >> 23) & 0xff);
  if (field == 0 || field == 0xff || (bits & 0x7fffff) == 0) return false;
  const float a = std::fabs(value);
  std::uint64_t n = 0;
  int e = 0;  // a is about n * 10^(e - 8)
  if (!significant_integer_short(a, 9, n, e) && !significant_integer(a, 9, n, e)) return false;
  if (e - 8 < -22 || e > 22) return false;
  // Nine digits always read back; fewer do while the nearest number of that many digits does.
  std::uint64_t digits = n;
  int k = 9, first = e;
  for (int c = 8; c >= 1; --c) {
    const std::uint64_t unit = kTens[static_cast<std::size_t>(9 - c)];
    std::uint64_t m = n / unit;
    const std::uint64_t rest = n % unit;
    bool unsure = false;
    if (rest * 2 == unit) {
      // A tie of the rounded digits: the exact value decides which is nearer, unless neither
      // reads back (then no shorter digits do either).
      const bool lower = reads_back(m, e - c + 1, a, unsure), upper = reads_back(m + 1, e - c + 1, a, unsure);
      if (lower || upper || unsure) return false;
      break;
    }
    if (rest * 2 > unit) ++m;
    const bool fits = reads_back(m, e - c + 1, a, unsure);
    if (unsure) return false;
    if (!fits) break;
    digits = m;
    k = c;
    first = e;
    if (m == kTens[static_cast<std::size_t>(c)]) {  // 9.5 to one digit: 10, that is 1 one place up
      digits = 1;
      k = 1;
      first = e + 1;
    }
  }
  while (k > 1 && digits % 10 == 0) {
    digits /= 10;
    --k;
  }
  // The exponent form d.ddde-XX against the fixed form; the fixed one when neither is shorter.
  const int exponent_digits = first <= -100 || first >= 100 ? 3 : 2;
  const int exponent_len = k + (k > 1) + 2 + exponent_digits;
  const int fixed_len = first >= k - 1 ? first + 1 : (first >= 0 ? k + 1 : k + 1 - first);
  char* p = out;
  if (std::signbit(value)) *p++ = '-';
  if (exponent_len < fixed_len) {
    put_all(digits, k, p + 1);
    p[0] = p[1];
    if (k > 1) {
      p[1] = '.';
      p += k + 1;
    } else {
      p += 1;
    }
    *p++ = 'e';
    *p++ = first < 0 ? '-' : '+';
    const int x = first < 0 ? -first : first;
    if (exponent_digits == 3) *p++ = static_cast<char>('0' + x / 100);
    *p++ = static_cast<char>('0' + x / 10 % 10);
    *p++ = static_cast<char>('0' + x % 10);
  } else if (first >= k - 1) {
    // A whole number: the fixed form prints its exact digits, which are these and zeros only
    // below 2^24, where every whole number is a float.
    if (first > k - 1 && a >= 16777216.0f) return false;
    put_all(digits, k, p);
    p += k;
    for (int z = first - k + 1; z > 0; --z) *p++ = '0';
  } else if (first >= 0) {
    put_all(digits, k, p + 1);
    std::memmove(p, p + 1, static_cast<std::size_t>(first + 1));
    p[first + 1] = '.';
    p += k + 1;
  } else {
    *p++ = '0';
    *p++ = '.';
    for (int z = -first - 1; z > 0; --z) *p++ = '0';
    put_all(digits, k, p);
    p += k;
  }
  len = static_cast<int>(p - out);
  return true;
}

}  // namespace halveron::records::fast
