#pragma once
// The text an allocation prints: the factors of the loads, the binding point before and after,
// the table of the loads now, allowed and with the margin of safety, and the permit's load table.

#include <string>

#include "engine/analysis/allocation.h"

namespace halveron::engine {

std::string allocation_report(const AllocationResult& result, const AllocationRequest& request);

// The permit's load table as the printout shows it: per deck and group, every share in lb/day
// and kg/day and the loading capacity they add up to.
std::string load_table_report(const AllocationResult& result);

// The rule's name as the command line takes it.
const char* rule_name(AllocationRule rule);

}  // namespace halveron::engine
