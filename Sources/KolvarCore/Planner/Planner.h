#pragma once

#include <optional>

#include "Models/SyncMode.h"
#include "Models/SyncPlan.h"

namespace kolvar {

// Compares two scanned trees (and, for two-way sync, the baseline of the
// last run) and gives the ordered changes that make them even. Pure: it
// touches no disk and keeps no state, so any thread may call it.
class Planner {
public:
    // The trees are taken by value and moved into the plan as leftTree and
    // rightTree. `baseline` is used by twoWay only; none means the pair has
    // no baseline yet. Items are compared as `comparison` says (two times
    // are the same when at most its time tolerance apart, for one); the plan
    // records the comparison it was made with.
    static SyncPlan plan(SyncMode mode, Tree left, Tree right, const std::optional<Tree>& baseline = std::nullopt,
                         const Comparison& comparison = {});
};

}  // namespace kolvar
