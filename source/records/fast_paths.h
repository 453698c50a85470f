#pragma once
// The fast paths of the field conversions, kept apart from the plain paths of numbers.cpp.
// Why they exist: one execution of a 999-section deck writes about 59,000 exponent fields and
// reads thousands of short real fields; the plain paths (digits by 128-bit integer steps or
// printf, the text assembled and then placed; strtof for reading) took about a third of such
// a run (bench_records, bench_run, callgrind). Each fast path handles only the cases where it
// gives exactly the plain path's bytes or value and returns false otherwise; the caller then
// takes the plain path. The tests hold every fast path to the plain one (fast_paths_test).

#include <cstdint>

namespace halveron::records::fast {

// Fw.d with kP from |x| * 10^(d+k) rounded to one 64-bit integer.
bool fixed_from_integer(float value, int width, int decimals, int scale, char* out);
// Ew.d with kP from the significant digits as one 64-bit integer.
bool exponent_from_integer(float value, int width, int significant, int scale, char* out);
// 1P,Ew.d, the report tables' form, from one exact double product.
bool exponent_one_before_point(float value, int width, int decimals, char* out);
// A real field of at most 7 digits and a power of ten within 10^10: one exact float operation.
bool exact_small(const char* text, int len, int power, float& value);

// Blanks in [from, to) by overlapping fixed-size stores (the few blanks left of a field).
void blanks(char* from, char* to);

}  // namespace halveron::records::fast
