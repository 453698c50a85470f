#pragma once
// Conversion of single fields: numbers and logicals into fixed-width text and back.
// Every writer fills exactly `width` characters of `out` (w asterisks when the value
// does not fit); every reader returns false when the field cannot hold its kind.

#include <cstdint>
#include <string_view>

namespace halveron::records {

void format_integer(std::int32_t value, int width, int min_digits, char* out);
void format_fixed(float value, int width, int decimals, int scale, char* out);
void format_exponent(float value, int width, int decimals, int scale, char* out);
void format_logical(bool value, int width, char* out);

// Free-form (list-directed) forms; `out` must hold 32 characters. Returns the length.
int format_free_integer(std::int32_t value, char* out);
int format_free_real(float value, char* out);

bool parse_integer(std::string_view field, std::int32_t& value);
// `decimals` applies when the field has no point; `scale` when it has no exponent.
bool parse_real(std::string_view field, int decimals, int scale, float& value);
bool parse_logical(std::string_view field, bool& value);

// The same conversions without the fast paths of fast_paths.h, which must give exactly these.
namespace plain {
void format_fixed(float value, int width, int decimals, int scale, char* out);
void format_exponent(float value, int width, int decimals, int scale, char* out);
bool parse_real(std::string_view field, int decimals, int scale, float& value);
}  // namespace plain

}  // namespace halveron::records
