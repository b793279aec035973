/*
 * Derives counts from a finished plan's changes and totals.
 */
#include "Models/SyncPlan.h"

#include "FileSystem/Paths.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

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
    // Both limits must be passed. Removing 30 items with trees of 100 and 40 items is not many (30
    // is not above 50), but removing 60 is.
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
    // Each removal line is replaced by what it takes away. With 5 changes, one of them removing a
    // folder of 900 photos (901 items), this gives 5 - 1 + 901 = 905.
    return changes.size() - count(Change::Kind::remove) + removing.items;
}

void SyncPlan::countPassedOverInRemovals()
{
    std::unordered_set<std::string_view> removedFolders[2];
    for (const Change& change : changes)
        if (change.kind == Change::Kind::remove && change.isDirectory)
            removedFolders[change.target == Side::left ? 0 : 1].insert(change.path);
    // Only removals marked isDirectory count as folders here. Without any, no skipped item can be
    // added.
    if (removedFolders[0].empty() && removedFolders[1].empty()) return;
    for (const SkippedItem& item : skippedItems) {
        const auto& folders = removedFolders[item.side == Side::left ? 0 : 1];
        // Each call adds again, so this is called once per plan.
        if (paths::isBelowAny(item.path, folders)) ++removing.items;
    }
}

}  // namespace kolvar
