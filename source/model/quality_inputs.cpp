#include "model/quality_inputs.h"

// Placeholder so the run driver links while the quality inputs are being written.
namespace halveron::model {
void QUALIN(ModelState&, Run&, int& nerror) { ++nerror; }
}  // namespace halveron::model
