#pragma once
// The text an allocation prints: the factors of the loads, the binding point before and after,
// and the table of the loads now, allowed and with the margin of safety.

#include <string>

#include "engine/analysis/allocation.h"

namespace halveron::engine {

std::string allocation_report(const AllocationResult& result, const AllocationRequest& request);

}  // namespace halveron::engine
