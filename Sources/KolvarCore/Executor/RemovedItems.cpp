/*
 * Counts what a plan's removals take away, and after a run how much of that was actually taken.
 * itemsPerRemoval gives each removal 1 for itself. A folder removal also gets the items of its
 * side's tree below it. removedItems then adds these counts over the removals the run made. It
 * returns the plan's own total instead when no removal was held back.
 */
#include "Executor/RemovedItems.h"

#include "FileSystem/Paths.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kolvar {

std::vector<std::size_t> itemsPerRemoval(const SyncPlan& plan)
{
    std::vector<std::size_t> items(plan.changes.size(), 0);
    // The removed folders of each side, with the index of their removal.
    std::unordered_map<std::string_view, std::size_t> folders[2];
    for (std::size_t index = 0; index < plan.changes.size(); ++index) {
        const Change& change = plan.changes[index];
        if (change.kind != Change::Kind::remove) continue;
        items[index] = 1;
        // Folder map 0 holds left removals and map 1 holds right ones. The folder test also reads
        // the tree, so a removal whose change does not say "folder" still counts its contents when
        // the tree holds a folder there.
        const Tree& tree = change.target == Side::left ? plan.leftTree : plan.rightTree;
        const auto entry = tree.find(change.path);
        if (change.isDirectory || (entry != tree.end() && entry->second.isDirectory))
            folders[change.target == Side::left ? 0 : 1].emplace(change.path, index);
    }
    for (int side = 0; side < 2; ++side) {
        // A side with no removed folder needs no pass over its tree.
        if (folders[side].empty()) continue;
        // Each item counts once, for the outermost removed folder above it.
        for (const auto& [path, entry] : side == 0 ? plan.leftTree : plan.rightTree) {
            // With "Docs" removed and "Docs/a" and "Docs/b" in the tree, the removal of "Docs"
            // comes to 3.
            paths::anyFolderAbove(path, [&](std::string_view folder) {
                const auto found = folders[side].find(folder);
                if (found == folders[side].end()) return false;
                ++items[found->second];
                return true;
            });
        }
    }
    return items;
}

std::size_t removedItems(const std::vector<Change>& changes, const std::vector<std::size_t>& perRemoval,
                         const SyncOutcome& outcome, std::size_t allRemoved)
{
    // Failures and changes left alone are matched by path, so a removal sharing a path with either
    // counts as not made.
    std::unordered_set<std::string_view> notDone;
    for (const SyncFailure& failure : outcome.failures) notDone.insert(failure.path);
    for (const SkippedChange& change : outcome.skipped) notDone.insert(change.path);
    // A run that stopped came to the changes before those it did not reach.
    const std::size_t reached = changes.size() - std::min(changes.size(), static_cast<std::size_t>(outcome.notReached));
    const bool everyRemovalDone = std::none_of(changes.begin(), changes.end(), [&](const Change& change) {
        const auto index = static_cast<std::size_t>(&change - changes.data());
        return change.kind == Change::Kind::remove && (index >= reached || notDone.contains(change.path));
    });
    // The per-removal sum is used only when some removal was not made.
    if (everyRemovalDone) return allRemoved;
    std::size_t total = 0;
    // Bounded by perRemoval's size too, so a shorter vector is never read past its end.
    for (std::size_t index = 0; index < reached && index < perRemoval.size(); ++index) {
        if (changes[index].kind == Change::Kind::remove && !notDone.contains(changes[index].path))
            total += perRemoval[index];
    }
    return total;
}

}  // namespace kolvar
