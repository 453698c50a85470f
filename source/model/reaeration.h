#pragma once
// Reaeration rates of the DO group: the selected equation per channel, the floor,
// the junction averages, the temperature correction and the report table.

#include <span>
#include <string_view>

#include "model/model_state.h"
#include "model/run.h"

namespace halveron::model {

// One reaeration equation as the deck selects it (C-REAER card) and the report names it.
struct ReaerationEquation {
  int option;             // the number on the C-REAER card
  std::string_view name;  // as the report prints it
  bool needs_depth;       // divides by the channel depth: no rate without one
  float (*rate)(const ModelState& s, int channel);  // 1/day at 20 deg C
};

// Every equation a deck can select, in option order.
std::span<const ReaerationEquation> reaeration_equations();

// The equation of `option`, or nullptr when the deck names none that exists.
const ReaerationEquation* find_reaeration_equation(int option);

void compute_reaeration(ModelState& s, Run& run, int& nerror);

}  // namespace halveron::model
