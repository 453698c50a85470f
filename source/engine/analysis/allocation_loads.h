#pragma once
// The loads an allocation names, found in the decks of its study: a label matched in every
// deck (LABEL, LABEL@MILE), in one reach of every network having it (LABEL@REACH,
// LABEL@REACH:MILE) or in one member (LABEL@DECK); and the concentration each rule multiplies.

#include <string>
#include <vector>

#include "engine/analysis/allocation_sites.h"

namespace halveron::engine {

// What is wrong with the request's raw concentrations, if anything.
std::string check_raw(const AllocationRequest& q);

// The groups allocated (the request's, or CBOD with NBOD and NH3, those the study has) into
// `groups`, every named load's cards into `loads`, each target with the base of the rule; an
// error when a load cannot be found or its base cannot be given.
std::string find_loads(const AllocationDecks& study, const AllocationRequest& q, std::vector<std::string>& groups,
                       std::vector<AllocationLoad>& loads);

}  // namespace halveron::engine
