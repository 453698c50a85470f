#include "model/solver.h"

// Placeholder so the run driver links while the solver is being written.
namespace halveron::model {
void QALCMP(ModelState&, Run&, int& nerror) { ++nerror; }
void DIVCK(ModelState&, Run&, int&) {}
void SOLVEX(ModelState&, Run&, int& nerror) { ++nerror; }
float oxygen_saturation(float, float) { return 0.0f; }
}  // namespace halveron::model
