/*
 * Matches parameter codes against the code table and turns percentage or degree changes into
 * per-slot factors or shifts.
 */
#include "model/sensitivity_codes.h"

namespace halveron::model {

const SensitivityCode* find_sensitivity_code(std::string_view code) {
  while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
  if (code.empty() || code == kSensitivityPlaceholder) return nullptr;
  for (const SensitivityCode& c : kSensitivityCodes) {
    if (c.code == code) return &c;
  }
  return nullptr;
}

// A change of -20 per cent gives 0.8; 2 degrees stays 2.
float sensitivity_factor(const SensitivityCode& c, float value) {
  return c.unit == SensitivityUnit::degrees ? value : 1.0f + value / 100.0f;
}

// The table pass must come second: it resets slot 7 from 1 to 0, otherwise temperatures would
// shift by one degree.
void set_neutral_factors(OneBased<float, 80>& sens_factor) {
  for (int m = 1; m <= kBaseRunSlots; ++m) sens_factor[m] = 1.0f;
  for (const SensitivityCode& c : kSensitivityCodes) sens_factor[c.slot] = neutral_factor(c);
}

}  // namespace halveron::model
