#include "Planner/UnstorableItems.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "FileSystem/Paths.h"
#include "Planner/PlanningSupport.h"

namespace kolvar::planning {

namespace {

// The names of each folder of a tree, by the folder's path ("" for the top).
using FolderNames = std::unordered_map<std::string_view, std::vector<std::string_view>>;

FolderNames namesByFolder(const Tree& tree)
{
    FolderNames folders;
    for (const auto& item : tree) folders[paths::parent(item.first)].push_back(paths::lastComponent(item.first));
    return folders;
}

// The items of `source` that `side`, on a file system of `kind` and holding
// `destination`, cannot hold, folders' contents included. With
// `destinationKeepsExtras` the destination keeps what the source lacks, but
// for what `removedFromSource` holds.
std::vector<UnstorableItem> unstorableOn(Side side, FileSystemKind kind, const Tree& source, const Tree& destination,
                                         bool destinationKeepsExtras, const Tree* removedFromSource)
{
    std::vector<UnstorableItem> found;
    if (kind == FileSystemKind::other) return found;
    const FolderNames sourceFolders = namesByFolder(source);
    const FolderNames destinationFolders = namesByFolder(destination);
    for (const auto& [folder, names] : sourceFolders) {
        std::vector<std::string_view> kept;
        if (const auto held = destinationFolders.find(folder); held != destinationFolders.end()) {
            for (std::string_view name : held->second) {
                const std::string path = paths::join(folder, name);
                const bool stays = source.contains(path) ||
                                   (destinationKeepsExtras && !(removedFromSource && removedFromSource->contains(path)));
                if (stays) kept.push_back(name);
            }
        }
        for (UnstorableName& name : unstorableNames(kind, names, kept))
            found.push_back({side, paths::join(folder, name.name), kind, name.reason, std::move(name.detail)});
    }
    return found;
}

}  // namespace

std::vector<UnstorableItem> unstorableItems(SyncMode mode, const Tree& left, const Tree& right, FileSystemKind leftKind,
                                            FileSystemKind rightKind, const Tree* baseline)
{
    // Two-way, an item on one side alone that the baseline holds was removed
    // on the other side, and is removed here too.
    const Tree* removed = mode == SyncMode::twoWay ? baseline : nullptr;
    std::vector<UnstorableItem> items = unstorableOn(Side::right, rightKind, left, right, mode != SyncMode::mirror, removed);
    if (mode == SyncMode::twoWay) {
        std::vector<UnstorableItem> toLeft = unstorableOn(Side::left, leftKind, right, left, true, removed);
        items.insert(items.end(), std::make_move_iterator(toLeft.begin()), std::make_move_iterator(toLeft.end()));
    }
    if (items.empty()) return items;
    // One line for a folder: what it holds goes with it.
    SidePathSet listed;
    for (const UnstorableItem& item : items) listed.insert(item.side, item.path);
    std::vector<bool> inside(items.size());
    for (std::size_t index = 0; index < items.size(); ++index)
        inside[index] = listed.containsAncestorOf(items[index].side, items[index].path);
    std::vector<UnstorableItem> outermost;
    for (std::size_t index = 0; index < items.size(); ++index)
        if (!inside[index]) outermost.push_back(std::move(items[index]));
    std::sort(outermost.begin(), outermost.end(), [](const UnstorableItem& a, const UnstorableItem& b) {
        return std::pair(a.side, std::string_view(a.path)) < std::pair(b.side, std::string_view(b.path));
    });
    return outermost;
}

void leaveOut(SyncPlan& plan, std::vector<UnstorableItem> items)
{
    if (!items.empty()) {
        std::unordered_set<std::string_view> leftOut;
        for (const UnstorableItem& item : items) leftOut.insert(item.path);
        const auto isLeftOut = [&](const Change& change) {
            return leftOut.contains(change.path) ||
                   anyAncestor(change.path, [&](std::string_view ancestor) { return leftOut.contains(ancestor); });
        };
        if (std::erase_if(plan.changes, isLeftOut) > 0)
            plan.removing = RemovalTotals::of(plan.changes, plan.leftTree, plan.rightTree);
    }
    plan.unstorable = std::move(items);
}

}  // namespace kolvar::planning
