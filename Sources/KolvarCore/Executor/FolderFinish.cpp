/*
 * Gives the folders a run made or changed their source folders' details once the run ends. The
 * constructor holds both side folders open. foldersOf turns the plan's changes into a
 * deepest-first list of side, path and whether the run made it. finish runs at most once, called
 * by the caller or else by the destructor, and copies details from the same path on the other
 * side.
 */
#include "Executor/FolderFinish.h"

#include <algorithm>
#include <map>

#include "FileSystem/Paths.h"

namespace kolvar {

FolderFinish::FolderFinish(const std::string& left, const std::string& right, FileSystem& fileSystem, const SyncPlan& plan)
    : left_(left), right_(right), fileSystem_(fileSystem), plan_(plan)
{
    // With list access: the finish writes through the handles themselves.
    if (!plan.changes.empty()) {
        // With no changes foldersOf is empty, so these handles stay closed and are never asked
        // for.
        fileSystem_.openFolder(left_, FolderAccess::list, leftRoot_);
        fileSystem_.openFolder(right_, FolderAccess::list, rightRoot_);
    }
}

const FolderHandle* FolderFinish::root(Side side)
{
    const FolderHandle& held = side == Side::left ? leftRoot_ : rightRoot_;
    const std::string& path = side == Side::left ? left_ : right_;
    // A handle no longer at its path, such as a removed drive or a replaced folder, gives null,
    // and finishSide then skips the whole side.
    return held.isOpen() && fileSystem_.isFolderAt(held, path) ? &held : nullptr;
}

FolderFinish::~FolderFinish()
{
    // The run ended early; a failure here must not replace what ended it.
    try {
        finish({});
    } catch (...) {
    }
}

std::vector<FolderFinish::Folder> FolderFinish::foldersOf(const SyncPlan& plan)
{
    // By side and path; true for a folder the run made.
    std::map<std::pair<Side, std::string>, bool> changed;
    for (const Change& change : plan.changes) {
        // Each change lists its parent as changed but not made, unless it is already listed: a
        // change to left "docs/a.txt" gives (left, "docs") false.
        changed.try_emplace({change.target, std::string(paths::parent(change.path))}, false);
        if (change.isDirectory && change.kind != Change::Kind::remove) changed[{change.target, change.path}] = true;
    }
    std::vector<Folder> folders;
    for (const auto& [key, made] : changed) {
        const auto& [side, path] = key;
        // A folder changed but not made on both sides keeps the time it has; a folder the run made
        // is finished even so.
        if (!made && changed.contains({other(side), path})) continue;
        folders.push_back({side, path, made});
    }
    // Deepest first: a folder's time is set once nothing below it changes.
    const auto depth = [](const Folder& folder) {
        // "" is depth 0, "a" is 1 and "a/b" is 2; the stable sort keeps map order within a depth.
        return folder.path.empty() ? 0 : 1 + std::count(folder.path.begin(), folder.path.end(), '/');
    };
    std::stable_sort(folders.begin(), folders.end(), [&](const Folder& a, const Folder& b) { return depth(a) > depth(b); });
    return folders;
}

void FolderFinish::finish(const UnkeptHandler& unkept)
{
    if (finished_) return;
    finished_ = true;
    const std::vector<Folder> folders = foldersOf(plan_);
    for (const Side side : {Side::left, Side::right}) finishSide(side, folders, unkept);
}

void FolderFinish::finishSide(Side side, const std::vector<Folder>& folders, const UnkeptHandler& unkept)
{
    const FolderHandle* targetRoot = nullptr;
    const FolderHandle* sourceRoot = nullptr;
    bool looked = false;
    for (const Folder& folder : folders) {
        if (folder.side != side) continue;
        // Roots are checked once, and only for a side that has folders to finish.
        if (!looked) {
            looked = true;
            targetRoot = root(side);
            sourceRoot = root(other(side));
        }
        if (!targetRoot || !sourceRoot) return;
        FolderHandle target, source;
        const FolderHandle* to = targetRoot;
        const FolderHandle* from = sourceRoot;
        if (!folder.path.empty()) {
            // A folder gone on either side is passed over, and the rest still go on.
            if (!fileSystem_.openFolderBeneath(*targetRoot, folder.path, FolderAccess::list, target) ||
                !fileSystem_.openFolderBeneath(*sourceRoot, folder.path, FolderAccess::list, source))
                continue;
            to = &target;
            from = &source;
        }
        // The side's own folder is the user's: its time alone is carried.
        const bool made = folder.made && !folder.path.empty();
        fileSystem_.carryFolderDetails(*from, *to, made ? FolderDetails::all : FolderDetails::time, unkept);
    }
}

}  // namespace kolvar
