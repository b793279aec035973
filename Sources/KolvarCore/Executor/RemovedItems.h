#pragma once

#include <cstddef>
#include <vector>

#include "Executor/SyncOutcome.h"
#include "Models/SyncPlan.h"

namespace kolvar {

// What each removal of `plan` takes away, itself and all a removed folder
// holds, in the order of `plan.changes` (0 for a change that is not a
// removal). Counted from the plan's trees, so before the run changes them; a
// plan whose trees were handed on counts each removal once.
std::vector<std::size_t> itemsPerRemoval(const SyncPlan& plan);

// The items the removals of a run of `changes` took away: those applied,
// neither failed nor left alone nor left unreached by a run that stopped.
// When every removal was made that is `allRemoved`, what the plan said its
// removals take away (SyncPlan::removing, links in removed folders
// included); otherwise the sum of `perRemoval` over those made.
std::size_t removedItems(const std::vector<Change>& changes, const std::vector<std::size_t>& perRemoval,
                         const SyncOutcome& outcome, std::size_t allRemoved);

}  // namespace kolvar
