#pragma once
// The sensitivity parameters: one row per code of the parameter file, in the order of the
// code table (the row number is the sensitivity slot the model multiplies or shifts by).

#include <array>
#include <string>
#include <string_view>

#include "model/one_based.h"

namespace halveron::model {

enum class SensitivityUnit { per_cent, degrees };

// What sign the quantity a per-cent code scales may take, so which changes can be run: a
// factor 1 + change/100 at or below 0 would make a rate or a width vanish or turn negative.
enum class QuantitySign {
  any,           // a shift in degrees, or a net quantity of either sign
  positive,      // the change must lie above -100 %
  non_negative,  // -100 % (none at all) is allowed, below it is not
};

struct SensitivityCode {
  int slot;                            // 1..25, index into ModelState::sens_factor
  std::string_view code;               // as the parameter file holds it, without padding
  std::string_view description;        // the sensitivity table's text, kept byte for byte
  std::string_view caption;            // the same for dialogs and graphs, spelled right
  SensitivityUnit unit;                // per cent change, or degrees added (TEMP)
  std::array<std::string_view, 3> cards;  // the data codes it scales; empty: the computed hydraulics
  std::string_view acts_on;            // what a change does, in words
  QuantitySign sign;                   // the changes that keep the quantity meaningful
};

inline constexpr int kSensitivitySlots = 25;

// A code that is a placeholder row and matches no parameter.
inline constexpr std::string_view kSensitivityPlaceholder = "XXXXXXXX";

// Rows 1..25, row k holding slot k.
inline constexpr std::array<SensitivityCode, kSensitivitySlots> kSensitivityCodes = {{
    {1, "WIDTH", "Stream Width", "Stream Width", SensitivityUnit::per_cent, {}, "channel widths computed from the flows", QuantitySign::positive},
    {2, "DEPTH", "Stream Depth", "Stream Depth", SensitivityUnit::per_cent, {}, "channel depths computed from the flows", QuantitySign::positive},
    {3, "COXY", "CBOD Deoxy Rate", "CBOD Deoxygenation Rate", SensitivityUnit::per_cent, {"CDECAY", "COXY"}, "CBOD decay rates (CDECAY cards)", QuantitySign::positive},
    {4, "CSET", "CBOD Settling Rate", "CBOD Settling Rate", SensitivityUnit::per_cent, {"CSED", "CSET", "CBOD SET"}, "CBOD settling rates (CSED cards)", QuantitySign::positive},
    {5, "NOXY", "NBOD Deoxy Rate", "NBOD Deoxygenation Rate", SensitivityUnit::per_cent, {"NDECAY", "NOXY"}, "NBOD decay rates (NDECAY cards)", QuantitySign::positive},
    {6, "SEDI", "Sediment Oxygen Demand", "Sediment Oxygen Demand", SensitivityUnit::per_cent, {"SEDI", "SEDIMENT", "SOD"}, "sediment oxygen demand (SEDI cards)", QuantitySign::positive},
    {7, "TEMP", "Temperature", "Temperature", SensitivityUnit::degrees, {"TEMP", "TEMPERAT"}, "water temperatures of the TEMP cards, shifted by degrees", QuantitySign::any},
    {8, "NONPFLOW", "Nonpoint Flow", "Nonpoint Flow", SensitivityUnit::per_cent, {"NONPFLOW"}, "nonpoint inflows and outflows (NONPFLOW cards)", QuantitySign::non_negative},
    {9, "NONPOXY", "Nonpoint Oxygen", "Nonpoint Oxygen", SensitivityUnit::per_cent, {"NONPOXY", "NONPDO"}, "nonpoint DO loads (NONPOXY cards)", QuantitySign::non_negative},
    {10, "NONPCBOD", "Nonpoint CBOD", "Nonpoint CBOD", SensitivityUnit::per_cent, {"NONPCBOD"}, "nonpoint CBOD loads (NONPCBOD cards)", QuantitySign::non_negative},
    {11, "NONPNBOD", "Nonpoint NBOD", "Nonpoint NBOD", SensitivityUnit::per_cent, {"NONPNBOD"}, "nonpoint NBOD loads (NONPNBOD cards)", QuantitySign::non_negative},
    {12, "NONPNO3", "Nonpoint NO3", "Nonpoint NO3", SensitivityUnit::per_cent, {"NONPNO3"}, "nonpoint nitrate loads (NONPNO3 cards)", QuantitySign::non_negative},
    {13, kSensitivityPlaceholder, "Stream Width", "Stream Width", SensitivityUnit::per_cent, {}, "", QuantitySign::any},
    {14, "DISP", "Dispersion", "Dispersion", SensitivityUnit::per_cent, {"DISP", "DISPERSI"}, "dispersion coefficients (DISP cards)", QuantitySign::non_negative},
    {15, "NSET", "NBOD Settling Rate", "NBOD Settling Rate", SensitivityUnit::per_cent, {"NSED", "NSET", "NBOD SET"}, "NBOD settling rates (NSED cards)", QuantitySign::positive},
    {16, "REAER", "Reaeration", "Reaeration", SensitivityUnit::per_cent, {}, "the junctions' reaeration rates, computed or input", QuantitySign::positive},
    {17, "PHOTO", "Algae Photosythesis", "Algae Photosynthesis", SensitivityUnit::per_cent, {"PHOTO", "PHOTOSYN"}, "photosynthesis (PHOTO cards)", QuantitySign::non_negative},
    {18, "RESP", "Algae Respiration", "Algae Respiration", SensitivityUnit::per_cent, {"RESP", "RESPIRAT"}, "algal respiration (RESP cards)", QuantitySign::non_negative},
    {19, "EVAP", "Evaporation", "Evaporation", SensitivityUnit::per_cent, {"EVAP", "EVAPORAT"}, "net evaporation (EVAP cards)", QuantitySign::any},
    {20, kSensitivityPlaceholder, "Travel Time", "Travel Time", SensitivityUnit::per_cent, {}, "", QuantitySign::any},
    {21, kSensitivityPlaceholder, "NO3 Decay", "NO3 Decay", SensitivityUnit::per_cent, {}, "", QuantitySign::any},
    {22, "SATD", "DO Saturation", "DO Saturation", SensitivityUnit::per_cent, {"SATD", "SATDO", "DOSAT"}, "input DO saturations (SATD cards)", QuantitySign::positive},
    {23, "CESC", "Escape Coefficient", "Escape Coefficient", SensitivityUnit::per_cent, {"CESC"}, "escape coefficients (CESC cards)", QuantitySign::positive},
    {24, "SLOPE", "Slope", "Slope", SensitivityUnit::per_cent, {"SLOPE", "SLOP"}, "streambed slopes (SLOPE cards)", QuantitySign::positive},
    {25, kSensitivityPlaceholder, "Nonpoint Conservative", "Nonpoint Conservative", SensitivityUnit::per_cent, {}, "", QuantitySign::any},
}};

static_assert([] {
  for (int k = 1; k <= kSensitivitySlots; ++k)
    if (kSensitivityCodes[static_cast<std::size_t>(k - 1)].slot != k) return false;
  return true;
}(), "row k of the sensitivity codes holds slot k");

static_assert([] {
  for (const SensitivityCode& c : kSensitivityCodes)
    if (c.unit == SensitivityUnit::degrees && c.sign != QuantitySign::any) return false;
  return true;
}(), "a shift in degrees has no sign bound");

// The slot of a parameter code, for the model code that applies it: resolved while compiling,
// so a code missing from the table does not build.
consteval int sensitivity_slot(std::string_view code) {
  for (const SensitivityCode& c : kSensitivityCodes) {
    if (c.code.compare(code) == 0) return c.slot;  // g++ 12 rejects == of these views in a constant expression
  }
  throw "not a sensitivity code";
}

// The row of `code` (trailing blanks ignored, exact case); nullptr for an unknown code or a
// placeholder row.
const SensitivityCode* find_sensitivity_code(std::string_view code);

// The factor or shift that slot takes for `value` (per cent; degrees for TEMP).
float sensitivity_factor(const SensitivityCode& c, float value);

// The lowest change (per cent) that `c` may be run with, and whether that value itself is
// allowed; -infinity for a code of any sign.
double lowest_change(const SensitivityCode& c);
bool change_allowed(const SensitivityCode& c, double value);

// Why `value` is not allowed for `c`: "COXY -250 %: a change of COXY must be above -100 %
// (CBOD decay rates (CDECAY cards) must stay positive)".
std::string beyond_bound_message(const SensitivityCode& c, double value);

// The slot's neutral value: 1 for a factor, 0 for the temperature shift.
inline float neutral_factor(const SensitivityCode& c) { return c.unit == SensitivityUnit::degrees ? 0.0f : 1.0f; }

// The slots of a base run: 1..40 neutral (the temperature shift 0, every factor 1); the slots
// above 40 are never read.
inline constexpr int kBaseRunSlots = 40;
void set_neutral_factors(OneBased<float, 80>& sens_factor);

}  // namespace halveron::model
