#include "model/sensitivity_codes.h"

namespace halveron::model {

namespace {
constexpr auto P = SensitivityUnit::per_cent;
constexpr auto D = SensitivityUnit::degrees;
constexpr std::string_view kPlaceholder = "XXXXXXXX";
}  // namespace

const std::array<SensitivityCode, kSensitivitySlots> kSensitivityCodes = {{
    {1, "WIDTH", "Stream Width", "Stream Width", P, {}, "channel widths computed from the flows"},
    {2, "DEPTH", "Stream Depth", "Stream Depth", P, {}, "channel depths computed from the flows"},
    {3, "COXY", "CBOD Deoxy Rate", "CBOD Deoxygenation Rate", P, {"CDECAY", "COXY"}, "CBOD decay rates (CDECAY cards)"},
    {4, "CSET", "CBOD Settling Rate", "CBOD Settling Rate", P, {"CSED", "CSET", "CBOD SET"}, "CBOD settling rates (CSED cards)"},
    {5, "NOXY", "NBOD Deoxy Rate", "NBOD Deoxygenation Rate", P, {"NDECAY", "NOXY"}, "NBOD decay rates (NDECAY cards)"},
    {6, "SEDI", "Sediment Oxygen Demand", "Sediment Oxygen Demand", P, {"SEDI", "SEDIMENT", "SOD"}, "sediment oxygen demand (SEDI cards)"},
    {7, "TEMP", "Temperature", "Temperature", D, {"TEMP", "TEMPERAT"}, "water temperatures of the TEMP cards, shifted by degrees"},
    {8, "NONPFLOW", "Nonpoint Flow", "Nonpoint Flow", P, {"NONPFLOW"}, "nonpoint inflows and outflows (NONPFLOW cards)"},
    {9, "NONPOXY", "Nonpoint Oxygen", "Nonpoint Oxygen", P, {"NONPOXY", "NONPDO"}, "nonpoint DO loads (NONPOXY cards)"},
    {10, "NONPCBOD", "Nonpoint CBOD", "Nonpoint CBOD", P, {"NONPCBOD"}, "nonpoint CBOD loads (NONPCBOD cards)"},
    {11, "NONPNBOD", "Nonpoint NBOD", "Nonpoint NBOD", P, {"NONPNBOD"}, "nonpoint NBOD loads (NONPNBOD cards)"},
    {12, "NONPNO3", "Nonpoint NO3", "Nonpoint NO3", P, {"NONPNO3"}, "nonpoint nitrate loads (NONPNO3 cards)"},
    {13, kPlaceholder, "Stream Width", "Stream Width", P, {}, ""},
    {14, "DISP", "Dispersion", "Dispersion", P, {"DISP", "DISPERSI"}, "dispersion coefficients (DISP cards)"},
    {15, "NSET", "NBOD Settling Rate", "NBOD Settling Rate", P, {"NSED", "NSET", "NBOD SET"}, "NBOD settling rates (NSED cards)"},
    {16, "REAER", "Reaeration", "Reaeration", P, {}, "the junctions' reaeration rates, computed or input"},
    {17, "PHOTO", "Algae Photosythesis", "Algae Photosynthesis", P, {"PHOTO", "PHOTOSYN"}, "photosynthesis (PHOTO cards)"},
    {18, "RESP", "Algae Respiration", "Algae Respiration", P, {"RESP", "RESPIRAT"}, "algal respiration (RESP cards)"},
    {19, "EVAP", "Evaporation", "Evaporation", P, {"EVAP", "EVAPORAT"}, "net evaporation (EVAP cards)"},
    {20, kPlaceholder, "Travel Time", "Travel Time", P, {}, ""},
    {21, kPlaceholder, "NO3 Decay", "NO3 Decay", P, {}, ""},
    {22, "SATD", "DO Saturation", "DO Saturation", P, {"SATD", "SATDO", "DOSAT"}, "input DO saturations (SATD cards)"},
    {23, "CESC", "Escape Coefficient", "Escape Coefficient", P, {"CESC"}, "escape coefficients (CESC cards)"},
    {24, "SLOPE", "Slope", "Slope", P, {"SLOPE", "SLOP"}, "streambed slopes (SLOPE cards)"},
    {25, kPlaceholder, "Nonpoint Conservative", "Nonpoint Conservative", P, {}, ""},
}};

const SensitivityCode* find_sensitivity_code(std::string_view code) {
  while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
  if (code.empty() || code == kPlaceholder) return nullptr;
  for (const SensitivityCode& c : kSensitivityCodes) {
    if (c.code == code) return &c;
  }
  return nullptr;
}

float sensitivity_factor(const SensitivityCode& c, float value) {
  return c.unit == SensitivityUnit::degrees ? value : 1.0f + value / 100.0f;
}

}  // namespace halveron::model
