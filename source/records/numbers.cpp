// Field conversions. Reals are rounded to nearest, exact ties to even, from the exact
// binary value of the 32-bit real: the integer steps of decimal.cpp are exact, and
// so is glibc's printf, which takes the values they cannot hold.

#include "records/numbers.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "records/decimal.h"
#include "records/fast_paths.h"

namespace halveron::records {

namespace {

constexpr int max_scale = 100;  // |kP| beyond this only ever gives asterisks

void stars(int width, char* out) { std::memset(out, '*', static_cast<std::size_t>(width)); }

// Right-aligns text[0, len) in width columns; false when it does not fit.
bool place(const char* text, int len, int width, char* out) {
  if (len > width) return false;
  std::memset(out, ' ', static_cast<std::size_t>(width - len));
  std::memcpy(out + (width - len), text, static_cast<std::size_t>(len));
  return true;
}

// Adds one to the decimal digit string digits[0, len); returns the new length (a carry
// out of the first digit prepends a 1).
int increment(char* digits, int len) {
  for (int i = len - 1; i >= 0; --i) {
    if (digits[i] != '9') {
      ++digits[i];
      return len;
    }
    digits[i] = '0';
  }
  std::memmove(digits + 1, digits, static_cast<std::size_t>(len));
  digits[0] = '1';
  return len + 1;
}

// Digits of |x| * 10^q rounded to an integer, for q < 0. A float of magnitude 1 or more
// has at most 23 binary fraction digits, so printing 30 decimals is exact.
int digits_rounded_left(double ax, int q, char* out) {
  if (ax < 1.0) {
    out[0] = '0';
    return 1;
  }
  char exact[80];
  int n = std::snprintf(exact, sizeof exact, "%.30f", ax);
  const char* point = static_cast<const char*>(std::memchr(exact, '.', static_cast<std::size_t>(n)));
  int int_len = static_cast<int>(point - exact);
  int drop = -q;
  if (int_len < drop) {  // below a tenth of the rounding unit
    out[0] = '0';
    return 1;
  }
  int kept = int_len - drop;
  std::memcpy(out, exact, static_cast<std::size_t>(kept));
  if (kept == 0) out[kept++] = '0';
  // Compare the dropped digits with one half of the unit.
  const char* rest = exact + (int_len - drop);
  int order = 0;  // -1 below half, 0 exactly half, +1 above
  bool first = true;
  for (const char* p = rest; p < exact + n; ++p) {
    if (*p == '.') continue;
    if (first) {
      first = false;
      if (*p != '5') {
        order = *p > '5' ? 1 : -1;
        break;
      }
    } else if (*p != '0') {
      order = 1;
      break;
    }
  }
  bool odd = (out[kept - 1] - '0') % 2 == 1;
  if (order > 0 || (order == 0 && odd)) kept = increment(out, kept);
  return kept;
}

// Digits of |x| * 10^q rounded to an integer (possibly with leading zeros).
int digits_rounded(double ax, int q, char* out, std::size_t cap) {
  if (q < 0) return digits_rounded_left(ax, q, out);
  int n = std::snprintf(out, cap, "%.*f", q, ax);
  int len = 0;
  for (int i = 0; i < n; ++i)
    if (out[i] != '.') out[len++] = out[i];
  return len;
}

bool all_zero(const char* digits, int len) {
  for (int i = 0; i < len; ++i)
    if (digits[i] != '0') return false;
  return true;
}

}  // namespace

// Built from the right straight into the field: digits, the zeros of Iw.m, the sign.
void format_integer(std::int32_t value, int width, int min_digits, char* out) {
  const bool negative = value < 0;
  std::uint32_t magnitude = negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  const int wanted = min_digits < 0 ? 1 : min_digits;  // I.0 writes a zero as blanks
  char* p = out + width;
  char* const first = out + negative;  // the leftmost column a digit may take
  for (int digits = 0; magnitude != 0 || digits < wanted; ++digits) {
    if (p <= first) {
      stars(width, out);
      return;
    }
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  if (negative) *--p = '-';
  fast::blanks(out, p);
}

// Negative values that round to zero are written without their minus sign ("0.00"):
// a report column of "-0.00" next to "0.00" would suggest a difference there is not.
void format_fixed(float value, int width, int decimals, int scale, char* out) {
  if (!std::isfinite(value) || decimals + 1 > width || scale > max_scale || scale < -max_scale) {
    stars(width, out);
    return;
  }
  if (fast::fixed_from_integer(value, width, decimals, scale, out)) return;
  plain::format_fixed(value, width, decimals, scale, out);
}

void plain::format_fixed(float value, int width, int decimals, int scale, char* out) {
  if (!std::isfinite(value) || decimals + 1 > width || scale > max_scale || scale < -max_scale) {
    stars(width, out);
    return;
  }
  char digits[1200];
  int n = 0;
  if (!scaled_digits(value, decimals + scale, digits, n))
    n = digits_rounded(std::fabs(static_cast<double>(value)), decimals + scale, digits, sizeof digits);
  bool negative = std::signbit(value) && !all_zero(digits, n);
  int int_len = n > decimals ? n - decimals : 0;
  int skip = 0;  // leading zeros of the integer part
  while (skip < int_len && digits[skip] == '0') ++skip;

  char text[1200];
  int len = 0;
  if (negative) text[len++] = '-';
  bool optional_zero = skip == int_len;
  if (optional_zero) text[len++] = '0';
  for (int i = skip; i < int_len; ++i) text[len++] = digits[i];
  text[len++] = '.';
  for (int i = 0; i < decimals - n; ++i) text[len++] = '0';
  for (int i = int_len; i < n; ++i) text[len++] = digits[i];

  if (len > width && optional_zero) {  // drop the 0 before the point only to make it fit
    std::memmove(text + negative, text + negative + 1, static_cast<std::size_t>(len - negative - 1));
    --len;
  }
  if (!place(text, len, width, out)) stars(width, out);
}

void format_exponent(float value, int width, int decimals, int scale, char* out) {
  int significant = scale <= 0 ? decimals + scale : decimals + 1;
  if (!std::isfinite(value) || scale <= -decimals || scale > decimals + 1 || significant + 5 > width) {
    stars(width, out);
    return;
  }
  if (scale == 1 && fast::exponent_one_before_point(value, width, decimals, out)) return;
  if (fast::exponent_from_integer(value, width, significant, scale, out)) return;
  plain::format_exponent(value, width, decimals, scale, out);
}

void plain::format_exponent(float value, int width, int decimals, int scale, char* out) {
  const int significant = scale <= 0 ? decimals + scale : decimals + 1;
  if (!std::isfinite(value) || scale <= -decimals || scale > decimals + 1 || significant + 5 > width) {
    stars(width, out);
    return;
  }
  double magnitude = std::fabs(static_cast<double>(value));
  char digits[1100];
  int exponent = 0;
  if (magnitude == 0.0) {
    std::memset(digits, '0', static_cast<std::size_t>(significant));
  } else if (significant_digits(value, significant, digits, exponent)) {
    exponent += 1 - scale;
  } else {
    char text[1100];
    std::snprintf(text, sizeof text, "%.*e", significant - 1, magnitude);
    const char* p = text;
    for (int i = 0; i < significant; ++p)
      if (*p != '.') digits[i++] = *p;
    while (*p != 'e') ++p;
    exponent = std::atoi(p + 1) + 1 - scale;
  }
  char text[1100];
  int len = 0;
  bool negative = std::signbit(value) && magnitude != 0.0;
  if (negative) text[len++] = '-';
  bool optional_zero = scale <= 0;
  if (optional_zero) {
    text[len++] = '0';
    text[len++] = '.';
    for (int i = 0; i < -scale; ++i) text[len++] = '0';
    std::memcpy(text + len, digits, static_cast<std::size_t>(significant));
    len += significant;
  } else {
    std::memcpy(text + len, digits, static_cast<std::size_t>(scale));
    len += scale;
    text[len++] = '.';
    std::memcpy(text + len, digits + scale, static_cast<std::size_t>(significant - scale));
    len += significant - scale;
  }
  int a = exponent < 0 ? -exponent : exponent;
  if (a > 999) {
    stars(width, out);
    return;
  }
  if (a <= 99) text[len++] = 'E';  // a three-digit exponent takes the letter's place
  text[len++] = exponent < 0 ? '-' : '+';
  if (a > 99) text[len++] = static_cast<char>('0' + a / 100);
  text[len++] = static_cast<char>('0' + a / 10 % 10);
  text[len++] = static_cast<char>('0' + a % 10);

  if (len > width && optional_zero) {
    std::memmove(text + negative, text + negative + 1, static_cast<std::size_t>(len - negative - 1));
    --len;
  }
  if (!place(text, len, width, out)) stars(width, out);
}

void format_logical(bool value, int width, char* out) {
  std::memset(out, ' ', static_cast<std::size_t>(width - 1));
  out[width - 1] = value ? 'T' : 'F';
}

int format_free_integer(std::int32_t value, char* out) {
  char text[12];
  char* end = text + sizeof text;
  const std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char* p = digits_before(magnitude, end);
  if (value < 0) *--p = '-';
  const auto len = static_cast<int>(end - p);
  std::memcpy(out, p, static_cast<std::size_t>(len));
  out[len] = '\0';
  return len;
}

namespace {

// The free form through printf, for the values too small for the integer digits.
int free_real_printed(float value, char* out) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6e", static_cast<double>(value));
  int exponent = std::atoi(std::strchr(text, 'e') + 1);
  if (exponent < -1 || exponent > 6) return std::snprintf(out, 32, "%.6E", static_cast<double>(value));
  return std::snprintf(out, 32, "%#.*f", 6 - exponent, static_cast<double>(value));
}

}  // namespace

// Free-form reals carry 7 significant digits: fixed point between 0.1 and 1e7, like
// 1.500000 or 123.4560, otherwise 1.234567E+08; not-a-number and infinities by name,
// since the free form only ever serves diagnostics. The point goes after digit
// exponent + 1 of the rounded digits, as printf's "%#.*f" puts it.
int format_free_real(float value, char* out) {
  if (std::isnan(value)) return std::snprintf(out, 32, "NaN");
  if (std::isinf(value)) return std::snprintf(out, 32, value < 0 ? "-Infinity" : "Infinity");
  if (value == 0.0f) return std::snprintf(out, 32, "0.000000");
  std::uint64_t n = 0;
  int exponent = 0;
  if (!significant_integer(value, 7, n, exponent)) return free_real_printed(value, out);
  char digits[7];
  digits_before(n, digits + 7);
  char* p = out;
  if (value < 0.0f) *p++ = '-';
  if (exponent < -1 || exponent > 6) {
    *p++ = digits[0];
    *p++ = '.';
    std::memcpy(p, digits + 1, 6);
    p += 6;
    *p++ = 'E';
    *p++ = exponent < 0 ? '-' : '+';
    const int a = exponent < 0 ? -exponent : exponent;
    if (a >= 100) *p++ = static_cast<char>('0' + a / 100);
    *p++ = static_cast<char>('0' + a / 10 % 10);
    *p++ = static_cast<char>('0' + a % 10);
  } else if (exponent == -1) {
    *p++ = '0';
    *p++ = '.';
    std::memcpy(p, digits, 7);
    p += 7;
  } else {
    const auto whole = static_cast<std::size_t>(exponent + 1);
    std::memcpy(p, digits, whole);
    p += whole;
    *p++ = '.';
    std::memcpy(p, digits + whole, 7 - whole);
    p += 7 - whole;
  }
  *p = '\0';
  return static_cast<int>(p - out);
}

bool parse_integer(std::string_view field, std::int32_t& value) {
  long long magnitude = 0;
  bool negative = false, sign = false, digit = false;
  for (char c : field) {
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !sign && !digit) {
      sign = true;
      negative = c == '-';
    } else if (c >= '0' && c <= '9') {
      digit = true;
      magnitude = magnitude * 10 + (c - '0');
      if (magnitude > 2147483648LL) return false;
    } else {
      return false;
    }
  }
  if (sign && !digit) return false;
  if (!negative && magnitude > 2147483647LL) return false;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

namespace {

// The non-blank characters of a field, one at a time. peek() gives '\0' past the end, which
// no number accepts; the end itself is told by at_end(), so a NUL byte inside the field is a
// faulty character and never cuts the field short.
struct Chars {
  std::string_view field;
  std::size_t i = 0;
  char peek() {
    while (i < field.size() && field[i] == ' ') ++i;
    return i < field.size() ? field[i] : '\0';
  }
  bool at_end() {
    peek();
    return i >= field.size();
  }
  void take() { ++i; }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads digits into a saturating exponent; false when there is none.
bool exponent_digits(Chars& in, long& exponent) {
  if (!is_digit(in.peek())) return false;
  exponent = 0;
  while (is_digit(in.peek())) {
    if (exponent < 100000) exponent = exponent * 10 + (in.peek() - '0');
    in.take();
  }
  return true;
}

}  // namespace

// A field without its point takes `decimals` implied decimals; a field without exponent
// is divided by 10^scale. Reals too large for 32 bits are a conversion error, so an
// Infinity can never enter the model from a card.
namespace {

bool read_real(std::string_view field, int decimals, int scale, float& value, bool fast_path) {
  constexpr int kept_max = 200;  // enough for exact rounding; later digits only stick
  char text[kept_max + 32];
  int len = 0;
  Chars in{field};
  if (in.at_end()) {
    value = 0.0f;
    return true;
  }
  if (in.peek() == '+' || in.peek() == '-') {
    if (in.peek() == '-') text[len++] = '-';
    in.take();
  }
  int kept = 0, after_point = 0, dropped = 0;
  bool point = false, digit = false, sticky = false;
  for (char c = in.peek(); is_digit(c) || (c == '.' && !point); c = in.peek()) {
    in.take();
    if (c == '.') {
      point = true;
      continue;
    }
    digit = true;
    if (point) ++after_point;
    if (kept == 0 && c == '0') continue;
    if (kept < kept_max) {
      text[len++] = c;
      ++kept;
    } else {
      ++dropped;
      sticky = sticky || c != '0';
    }
  }
  if (!digit) return false;
  long exponent = 0;
  bool has_exponent = false;
  char c = in.peek();
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
    in.take();
    c = in.peek();
    has_exponent = true;
  }
  if (c == '+' || c == '-') {
    in.take();
    has_exponent = true;
  }
  if (has_exponent) {
    if (!exponent_digits(in, exponent)) return false;
    if (c == '-') exponent = -exponent;
  }
  if (!in.at_end()) return false;
  if (kept == 0) text[len++] = '0';
  if (sticky) text[len++] = '1', --dropped;
  long power = exponent + dropped - (point ? after_point : decimals) - (has_exponent ? 0 : scale);
  if (fast_path && kept <= 7 && power >= -10 && power <= 10) {
    return fast::exact_small(text, len, static_cast<int>(power), value);
  }
  text[len++] = 'e';
  if (power < 0) text[len++] = '-';
  char* end = text + sizeof text - 1;
  *end = '\0';
  char* digits = digits_before(static_cast<std::uint64_t>(power < 0 ? -power : power), end);
  std::memmove(text + len, digits, static_cast<std::size_t>(end - digits) + 1);
  errno = 0;
  float result = std::strtof(text, nullptr);
  if (std::isinf(result)) return false;
  value = result;
  return true;
}

}  // namespace

bool parse_real(std::string_view field, int decimals, int scale, float& value) {
  return read_real(field, decimals, scale, value, true);
}

bool plain::parse_real(std::string_view field, int decimals, int scale, float& value) {
  return read_real(field, decimals, scale, value, false);
}

bool parse_logical(std::string_view field, bool& value) {
  Chars in{field};
  if (in.peek() == '.') in.take();
  if (in.i >= field.size()) return false;
  char c = field[in.i];
  if (c == 'T' || c == 't') value = true;
  else if (c == 'F' || c == 'f') value = false;
  else return false;
  return true;
}

}  // namespace halveron::records
