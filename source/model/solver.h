#pragma once
// The steady-state mass balance of one constituent group: the tridiagonal system,
// its diagonal check and its solution, and the oxygen saturation formula.

#include "model/model_state.h"
#include "model/run.h"

namespace halveron::model {

void build_mass_balance(ModelState& s, Run& run, int& nerror);  // builds the system, calls check_divisors
void check_divisors(ModelState& s, Run& run, int& nerror);   // one message per zero diagonal
void solve_tridiagonal(ModelState& s, Run& run, int& nerror);  // solves into conc; a zero pivot is an error

// Oxygen saturation (mg/L) of water at `temp_c` deg C and `salinity` ppt.
float oxygen_saturation(float temp_c, float salinity);

}  // namespace halveron::model
