#include "Executor/ChangeApplier.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "Executor/Executor.h"
#include "FileSystem/KeptPermissions.h"
#include "FileSystem/Paths.h"

namespace kolvar {

namespace {

// The reason given for a change left alone because its item is no longer
// what the plan saw.
constexpr std::string_view changedReason = "changed since the preview";

// A folder the run does not delete outright because it holds what the run
// never syncs: what the pair's patterns leave out, or links and special
// files. The user keeps such items on that side, and nowhere else.
constexpr std::string_view holdsExcludedReason = "it holds items the exclusion patterns leave out";
constexpr std::string_view holdsPassedOverReason = "it holds links or special files the run passes over";

// Conflict names tried, numbered after the first, before a conflict fails.
constexpr int conflictNamesTried = 100;

// A change left alone on purpose is told apart from a failure by carrying
// no error number.
FsStatus leftAlone(std::string_view reason) { return FsStatus{0, std::string(reason)}; }
FsStatus changedSincePreview() { return leftAlone(changedReason); }

}  // namespace

ChangeApplier::ChangeApplier(const Shared& shared)
    : shared_(shared),
      leftFolders_(shared.fileSystem, shared.left, shared.leftFolder),
      rightFolders_(shared.fileSystem, shared.right, shared.rightFolder)
{
}

void ChangeApplier::confirmSides()
{
    leftFolders_.confirm();
    rightFolders_.confirm();
}

FsStatus ChangeApplier::apply(const Change& change, const CopyWatch& watch)
{
    watch_ = &watch;
    const Place target{folder(change.target), change.path};
    switch (change.kind) {
    case Change::Kind::add:
    case Change::Kind::update:
        // A folder's bits are given with the rest of its details once
        // the run is over (see FolderFinish), as for a folder made.
        if (change.permissionsOnly) return change.isDirectory ? FsStatus::success() : carryPermissions(change);
        if (change.isDirectory) return makeFolder(change);
        return copyFile(change, replacesExisting(change));
    case Change::Kind::remove: return remove(change);
    case Change::Kind::conflict: return keepBoth(change);
    }
    return FsStatus::success();
}

bool ChangeApplier::isPlannedOn(const std::optional<ItemInfo>& found)
{
    return found && (found->type == ItemType::file || found->type == ItemType::directory);
}

bool ChangeApplier::matchesPlan(Side side, const std::string& path, const ItemInfo& found) const
{
    const Tree& planned = tree(side);
    const auto entry = planned.find(path);
    if (entry == planned.end()) return false;
    if (entry->second.isDirectory) return found.type == ItemType::directory;
    return found.type == ItemType::file && found.size == entry->second.size && found.modified == entry->second.modified;
}

bool ChangeApplier::contentsMatchPlan(Side side, const std::string& path, const FolderHandle& parent, const std::string& name, bool outright, std::string_view* leftOutFound)
{
    FolderHandle opened;
    if (!shared_.fileSystem.openFolderBeneath(parent, name, FolderAccess::list, opened)) return false;
    bool matches = true;
    const std::unordered_set<std::string>& passedOver = skippedPaths(side);
    shared_.fileSystem.walkBelow(opened, path, [&](std::string_view relative, const std::optional<ItemInfo>& info) {
        const std::string item(relative);
        if (shared_.scanner && shared_.scanner->isExcluded(item)) {
            if (!outright) return WalkAction::skipDescendants;
            if (leftOutFound) *leftOutFound = holdsExcludedReason;
            matches = false;
            return WalkAction::stop;
        }
        const bool planned = isPlannedOn(info);
        const bool known = info && !info->unreadable && !info->unlistable &&
                           (planned ? matchesPlan(side, item, *info) : passedOver.contains(item));
        if (known && !planned && outright) {
            if (leftOutFound) *leftOutFound = holdsPassedOverReason;
            matches = false;
            return WalkAction::stop;
        }
        matches = matches && known;
        return matches ? WalkAction::proceed : WalkAction::stop;
    });
    return matches;
}

const std::unordered_set<std::string>& ChangeApplier::skippedPaths(Side side)
{
    auto& paths = side == Side::right ? rightSkipped_ : leftSkipped_;
    if (!paths) {
        paths.emplace();
        for (const SkippedItem& item : shared_.plan.skippedItems)
            if (item.side == side) paths->insert(item.path);
    }
    return *paths;
}

FsStatus ChangeApplier::replaceable(const Change& change, const FolderHandle& to, const std::string& toName)
{
    ItemInfo found;
    if (FsStatus looked = shared_.fileSystem.detailsAt(to, toName, found); !looked)
        return looked.code == ENOENT ? FsStatus::success() : looked;
    if (!isPlannedOn(found) || matchesPlan(change.target, change.path, found)) return FsStatus::success();
    return changedSincePreview();
}

FsStatus ChangeApplier::makeFolder(const Change& change)
{
    FolderHandle made;
    return folders(change.target).makeFolder(change.path, made);
}

template <class Copy>
FsStatus ChangeApplier::copyFrom(const Change& change, Copy&& copy)
{
    SideFolders& source = folders(change.source());
    const FolderHandle* from = nullptr;
    std::string fromName;
    bool wasHeld = false;
    if (auto status = source.readFrom(change.path, from, fromName, wasHeld); !status) return status;
    FsStatus status = copy(*from, fromName);
    if (status || status.code != ENOENT || !wasHeld) return status;
    source.forget(paths::parent(change.path));
    if (auto reopened = source.readFrom(change.path, from, fromName, wasHeld); !reopened) return status;
    return copy(*from, fromName);
}

FsStatus ChangeApplier::copyFile(const Change& change, bool replaceExisting)
{
    const FolderHandle* to = nullptr;
    FolderHandle opened;
    std::string toName;
    TemporaryJournal& notes = journal(change.target);
    const std::string_view into = paths::parent(change.path);
    CopyWatch watch = *watch_;
    watch.beforeTemporary = [&](const std::string&) { notes.aboutToMake(into); };
    watch.beforeReplace = [&] { return replaceable(change, *to, toName); };
    return copyFrom(change, [&](const FolderHandle& from, const std::string& fromName) {
        if (!to) {
            if (auto status = folders(change.target).writeTo(change.path, opened, to, toName); !status) return status;
        }
        return shared_.fileSystem.copyIntoPlaceAt(from, fromName, *to, toName, notes.newName(), replaceExisting, watch);
    });
}

FsStatus ChangeApplier::locateTarget(const Change& change, const FolderHandle*& folder, std::string& name, ItemInfo& found)
{
    SideFolders& side = folders(change.target);
    bool wasHeld = false;
    if (auto status = side.readFrom(change.path, folder, name, wasHeld); !status) return status;
    FsStatus looked = shared_.fileSystem.detailsAt(*folder, name, found);
    if (looked || looked.code != ENOENT || !wasHeld) return looked;
    side.forget(paths::parent(change.path));
    if (auto status = side.readFrom(change.path, folder, name, wasHeld); !status) return status;
    return shared_.fileSystem.detailsAt(*folder, name, found);
}

FsStatus ChangeApplier::carryPermissions(const Change& change)
{
    const FolderHandle* held = nullptr;
    std::string name;
    ItemInfo found;
    if (FsStatus located = locatePlanned(change, held, name, found); !located || !held) return located;
    if (found.type != ItemType::file) return changedSincePreview();
    return copyFrom(change, [&](const FolderHandle& from, const std::string& fromName) {
        return shared_.fileSystem.carryPermissionsAt(from, fromName, *held, name);
    });
}

FsStatus ChangeApplier::keepBoth(const Change& change)
{
    FsStatus status = keepOlderBeside(change);
    if (status && !keptName_.empty()) carryKeptCopy(change);
    return status;
}

void ChangeApplier::carryKeptCopy(const Change& change)
{
    const std::string keptPath = paths::join(paths::parent(change.path), keptName_);
    const Change carry{Change::Kind::add, keptPath, change.source(), false, 0};
    if (FsStatus carried = copyFile(carry, false); !carried) carryFailures_.push_back({keptPath, carried.message});
    else carriedBytes_ += keptSize_;
    changed(carry);
}

FsStatus ChangeApplier::keepOlderBeside(const Change& change)
{
    keptName_.clear();
    const Place target{folder(change.target), change.path};
    const auto bringOver = [&](bool replaceExisting) {
        return change.isDirectory ? makeFolder(change) : copyFile(change, replaceExisting);
    };
    const FolderHandle* held = nullptr;
    std::string name;
    ItemInfo found;
    // A link or special file that took the file's place since planning
    // is not kept as the conflict copy: the copy below then refuses to
    // replace it.
    if (!locateTarget(change, held, name, found) || !isPlannedOn(found)) return bringOver(true);
    if (!matchesPlan(change.target, change.path, found)) return changedSincePreview();
    // The conflict name is one taken on neither side: a user's file, or
    // the copy of another conflict in the same second, stays as it is.
    std::string keptName;
    FsStatus renamed = FsStatus::fromErrno(EEXIST);
    for (int number = 1; number <= conflictNamesTried && !renamed && renamed.code == EEXIST; ++number) {
        const std::string stamp = number == 1 ? shared_.stamp : shared_.stamp + " " + std::to_string(number);
        keptName = paths::lastComponent(Executor::conflictPath(change.path, stamp));
        if (isTakenOn(change.source(), paths::join(paths::parent(change.path), keptName))) continue;
        renamed = shared_.fileSystem.renameAt(*held, name, *held, keptName, RenameMode::keepExisting);
    }
    if (!renamed) return renamed;
    // Should the newer copy fail to come, the older one goes back under
    // its own name rather than stay renamed. Nothing that appeared at
    // the name meanwhile is replaced.
    FsStatus status = bringOver(false);
    if (status) {
        conflictCopies_.push_back({change.path, keptName});
        // Only a file is carried across; a conflict keeps no folder.
        if (found.type == ItemType::file) keptName_ = keptName;
        keptSize_ = found.size;
        return status;
    }
    bool wasHeld = false;
    const bool putBack = folders(change.target).readFrom(change.path, held, name, wasHeld) &&
                         shared_.fileSystem.renameAt(*held, keptName, *held, name, RenameMode::keepExisting);
    if (!putBack) {
        // The older copy stays renamed: say where, so it is not taken
        // for lost.
        return FsStatus::failure(status.code, status.message + ". The older copy could not be put back; it is now " +
                                                  paths::join(paths::parent(change.path), keptName));
    }
    return status;
}

bool ChangeApplier::isTakenOn(Side side, const std::string& path)
{
    const FolderHandle* at = nullptr;
    std::string name;
    bool wasHeld = false;
    if (FsStatus opened = folders(side).readFrom(path, at, name, wasHeld); !opened)
        return opened.code != ENOENT && opened.code != ENOTDIR;
    ItemInfo found;
    FsStatus looked = shared_.fileSystem.detailsAt(*at, name, found);
    return looked || looked.code != ENOENT;
}

FsStatus ChangeApplier::locatePlanned(const Change& change, const FolderHandle*& held, std::string& name, ItemInfo& found)
{
    const FolderHandle* at = nullptr;
    held = nullptr;
    if (FsStatus looked = locateTarget(change, at, name, found); !looked)
        return looked.code == ENOENT || looked.code == ENOTDIR ? FsStatus::success() : looked;
    if (!isPlannedOn(found)) return FsStatus::success();
    if (!matchesPlan(change.target, change.path, found)) return changedSincePreview();
    held = at;
    return FsStatus::success();
}

FsStatus ChangeApplier::remove(const Change& change)
{
    const FolderHandle* held = nullptr;
    std::string name;
    ItemInfo found;
    if (FsStatus located = locatePlanned(change, held, name, found); !located || !held) return located;
    // Deleting outright, a folder that holds items the patterns leave
    // out is left alone: those were never synced, and are nowhere else.
    // To the Trash, they go with their folder and can be put back.
    std::string_view leftOut;
    if (found.type == ItemType::directory && !contentsMatchPlan(change.target, change.path, *held, name, !shared_.useTrash, &leftOut))
        return leftOut.empty() ? changedSincePreview() : leftAlone(leftOut);
    if (!shared_.useTrash) return shared_.fileSystem.removeTreeAt(*held, name);
    if (shared_.fileSystem.trashAt(*held, name)) return FsStatus::success();
    return keepRemoved(change);
}

FsStatus ChangeApplier::keepRemoved(const Change& change)
{
    FolderHandle keptFolder;
    const FolderHandle* into = nullptr;
    std::string keptName;
    if (auto status = checkRemovedFolder(change.target); !status) return status;
    const std::string kept = std::string(removedFolderName) + "/" + shared_.stamp + "/" + change.path;
    if (auto status = folders(change.target).writeTo(kept, keptFolder, into, keptName); !status) return status;
    // Opening that folder may have let go of the ones held before: the
    // item is found again, and must still be what the plan saw.
    const FolderHandle* held = nullptr;
    std::string name;
    ItemInfo found;
    if (FsStatus located = locatePlanned(change, held, name, found); !located || !held) return located;
    FsStatus moved = shared_.fileSystem.renameAt(*held, name, *into, keptName, RenameMode::keepExisting);
    if (moved) ++keptWithoutTrash_;
    return moved;
}

FsStatus ChangeApplier::checkRemovedFolder(Side side)
{
    FolderHandle removedFolder;
    if (auto status = folders(side).makeFolder(removedFolderName, removedFolder); !status) return status;
    ItemInfo found;
    if (auto status = shared_.fileSystem.detailsAt(removedFolder, "", found); !status) return status;
    std::int64_t type = 0;
    const bool bitsKept = !shared_.fileSystem.fileSystemType(folder(side), type) || keepsPermissions(type);
    if (found.owner != ::geteuid() || (bitsKept && (found.permissions & (S_IWGRP | S_IWOTH)) != 0))
        return FsStatus::failure(EACCES, "The folder " + removedFolder.path() + " is not this user's own");
    return FsStatus::success();
}

}  // namespace kolvar
