#pragma once
// The sensitivity parameters: one row per code of the parameter file, in the order of the
// code table (the row number is the sensitivity slot the model multiplies or shifts by).

#include <array>
#include <string_view>

namespace halveron::model {

enum class SensitivityUnit { per_cent, degrees };

struct SensitivityCode {
  int slot;                            // 1..25, index into ModelState::sens_factor
  std::string_view code;               // as the parameter file holds it, without padding
  std::string_view description;        // the sensitivity table's text, kept byte for byte
  std::string_view caption;            // the same for dialogs and graphs, spelled right
  SensitivityUnit unit;                // per cent change, or degrees added (TEMP)
  std::array<std::string_view, 3> cards;  // the data codes it scales; empty: the computed hydraulics
  std::string_view acts_on;            // what a change does, in words
};

inline constexpr int kSensitivitySlots = 25;

// Rows 1..25; a code "XXXXXXXX" is a placeholder row that matches no parameter.
extern const std::array<SensitivityCode, kSensitivitySlots> kSensitivityCodes;

// The row of `code` (trailing blanks ignored, exact case); nullptr for an unknown code or a
// placeholder row.
const SensitivityCode* find_sensitivity_code(std::string_view code);

// The factor or shift that slot takes for `value` (per cent; degrees for TEMP).
float sensitivity_factor(const SensitivityCode& c, float value);

// The slot's neutral value: 1 for a factor, 0 for the temperature shift.
inline float neutral_factor(const SensitivityCode& c) { return c.unit == SensitivityUnit::degrees ? 0.0f : 1.0f; }

}  // namespace halveron::model
