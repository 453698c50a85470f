#include "model/flows.h"

// Placeholder so the run driver links while the flow group is being written.
namespace halveron::model {
void FLOWS(ModelState&, Run&, int& nerror) { ++nerror; }
void FLOCMP(ModelState&, Run&, int&) {}
}  // namespace halveron::model
