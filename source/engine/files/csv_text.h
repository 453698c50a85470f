#pragma once
// The small text forms that the engine's tables and the commands' printouts share.

#include <optional>
#include <string>
#include <string_view>

namespace halveron::engine {

// The shortest decimal that reads back as the same 32-bit value.
std::string shortest_text(float value);

// `value` with `digits` significant digits, as printf's %.*g writes it; a NaN or an infinity as
// `not_finite` when given ("nan", "inf" otherwise). The short numbers of messages and tables.
std::string significant_text(double value, int digits = 6, std::optional<std::string_view> not_finite = {});

// `value` with `decimals` digits after the point, as printf's %.*f writes it.
std::string fixed_text(double value, int decimals);

// A CSV field: quoted, with its quotes doubled, when it holds a comma, a quote or a line end.
std::string csv_field(std::string_view text);

}  // namespace halveron::engine
