#include "model/reaeration.h"

// Placeholder so the run driver links while the reaeration step is being written.
namespace halveron::model {
void REAERC(ModelState&, Run&, int& nerror) { ++nerror; }
}  // namespace halveron::model
