/*
 * Finds rows of the fixed code table, turns a requested change into the factor or shift for the
 * row's slot, and tests changes against the row's sign rule.
 */
#include "model/sensitivity_codes.h"

#include <cstdio>
#include <limits>

namespace halveron::model {

const SensitivityCode* find_sensitivity_code(std::string_view code) {
  while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
  // Placeholder rows share one code, so without this test a search for it would return slot 13.
  if (code.empty() || code == kSensitivityPlaceholder) return nullptr;
  for (const SensitivityCode& c : kSensitivityCodes) {
    if (c.code == code) return &c;
  }
  return nullptr;
}

float sensitivity_factor(const SensitivityCode& c, float value) {
  // A change of -25 per cent gives 0.75; -2 degrees stays -2.
  return c.unit == SensitivityUnit::degrees ? value : 1.0f + value / 100.0f;
}

double lowest_change(const SensitivityCode& c) {
  return c.sign == QuantitySign::any ? -std::numeric_limits<double>::infinity() : -100.0;
}

bool change_allowed(const SensitivityCode& c, double value) {
  switch (c.sign) {
    case QuantitySign::any: return true;
    // NaN fails this comparison and the next, yet passes for a code of any sign.
    case QuantitySign::positive: return value > -100.0;
    case QuantitySign::non_negative: return value >= -100.0;
  }
  return true;
}

std::string beyond_bound_message(const SensitivityCode& c, double value) {
  const bool positive = c.sign == QuantitySign::positive;
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return std::string(c.code) + " " + text + " %: a change of " + std::string(c.code) + " must be " +
         (positive ? "above -100 % (" : "at least -100 % (") + std::string(c.acts_on) +
         (positive ? " must stay positive)" : " cannot be negative)");
}

void set_neutral_factors(OneBased<float, 80>& sens_factor) {
  for (int m = 1; m <= kBaseRunSlots; ++m) sens_factor[m] = 1.0f;
  // Must follow the fill: it puts slot 7 back from 1 to 0, otherwise temperatures would shift by
  // one degree.
  for (const SensitivityCode& c : kSensitivityCodes) sens_factor[c.slot] = neutral_factor(c);
}

}  // namespace halveron::model
