/*
 * Counts what a plan's removals take away. RemovalTotals::of sorts the remove changes by target
 * side into removed paths and removed folders, and sideTotals counts each side on its own before
 * the two are summed. The sets hold string_views into the changes' paths, so they last only as
 * long as `changes`.
 */
#include "Models/RemovalTotals.h"

#include "FileSystem/Paths.h"

#include <string_view>
#include <unordered_set>

namespace kolvar {

namespace {

using PathSet = std::unordered_set<std::string_view>;

// The totals of the removals on one side, given the paths removed there and
// the folders among them.
RemovalTotals sideTotals(const PathSet& removed, const PathSet& folders, const Tree& tree)
{
    RemovalTotals totals;
    for (const std::string_view path : removed) {
        // A removal nested in a removed folder is left to the tree walk below, so it is not
        // counted twice.
        if (paths::isBelowAny(path, folders)) continue;
        ++totals.items;
        const auto entry = tree.find(std::string(path));
        // A path missing from the tree still counts as one item, and a folder adds no bytes. So
        // removing "a.txt" and a folder "Photos" holding 900 files gives 2 items here and 900 more
        // below.
        if (entry != tree.end() && !entry->second.isDirectory) totals.bytes += entry->second.size;
    }
    // Without a removed folder there is nothing more to add, and the tree is not walked.
    if (folders.empty()) return totals;
    // What the removed folders hold: one pass over the tree.
    for (const auto& [path, entry] : tree) {
        if (!paths::isBelowAny(path, folders)) continue;
        ++totals.items;
        if (!entry.isDirectory) totals.bytes += entry.size;
    }
    return totals;
}

}  // namespace

RemovalTotals RemovalTotals::of(const std::vector<Change>& changes, const Tree& left, const Tree& right)
{
    PathSet removed[2], folders[2];
    for (const Change& change : changes) {
        if (change.kind != Change::Kind::remove) continue;
        const int side = change.target == Side::left ? 0 : 1;
        removed[side].insert(change.path);
        const Tree& tree = side == 0 ? left : right;
        const auto entry = tree.find(change.path);
        // A removal counts as a folder when the change says so or when its tree entry is a
        // directory.
        if (change.isDirectory || (entry != tree.end() && entry->second.isDirectory)) folders[side].insert(change.path);
    }
    const RemovalTotals leftTotals = sideTotals(removed[0], folders[0], left);
    const RemovalTotals rightTotals = sideTotals(removed[1], folders[1], right);
    return {leftTotals.items + rightTotals.items, leftTotals.bytes + rightTotals.bytes};
}

}  // namespace kolvar
