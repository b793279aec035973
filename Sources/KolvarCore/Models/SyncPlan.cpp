#include "Models/SyncPlan.h"

#include <algorithm>

namespace kolvar {

std::size_t SyncPlan::count(Change::Kind kind) const
{
    return static_cast<std::size_t>(
        std::count_if(changes.begin(), changes.end(), [kind](const Change& change) { return change.kind == kind; }));
}

bool SyncPlan::removesMany() const
{
    const std::size_t removals = removing.items;
    const std::size_t larger = std::max(leftTotals.items, rightTotals.items);
    return removals > manyRemovals && static_cast<double>(removals) > largeShare * static_cast<double>(larger);
}

std::int64_t SyncPlan::totalBytes() const
{
    std::int64_t total = 0;
    for (const Change& change : changes) total += change.bytes;
    return total;
}

std::size_t SyncPlan::changedItems() const
{
    return changes.size() - count(Change::Kind::remove) + removing.items;
}

}  // namespace kolvar
