/*
 * Hands each read, write and folder creation on one side a folder handle beneath the side's
 * folder. It first checks that the side's path still leads to the folder the run began on, and
 * throws folderReplaced when it does not. readFrom keeps recently used parent folders in a short
 * list ordered by use. writeTo and makeFolder open their folder afresh each time. forget drops
 * held handles so that later reads reopen them.
 */
#include "Executor/SideFolders.h"

#include <algorithm>
#include <cerrno>

#include "FileSystem/Paths.h"
#include "Models/SyncError.h"

namespace kolvar {

SideFolders::SideFolders(FileSystem& fileSystem, const std::string& root, std::optional<FolderInode> expected)
    : fileSystem_(fileSystem), root_(root), expected_(expected)
{
}

// Always throws, so no code after a call to stop runs.
void SideFolders::stop() const { throw SyncError::folderReplaced(root_); }

FsStatus SideFolders::openRoot()
{
    if (rootFolder_.isOpen()) return FsStatus::success();
    FolderHandle opened;
    if (FsStatus status = fileSystem_.openFolder(root_, FolderAccess::locate, opened); !status) {
        // Nothing, or no folder, at the path of the folder the run started
        // on: it has gone from there.
        if (expected_ && (status.code == ENOENT || status.code == ENOTDIR)) stop();
        return status;
    }
    // When nothing was expected, the first open fixes the side's folder. A later reopen, after
    // forget(""), is checked against it. A handle without an identity is accepted.
    if (!expected_) expected_ = opened.identity();
    else if (opened.identity() && *opened.identity() != *expected_) stop();
    rootFolder_ = std::move(opened);
    return FsStatus::success();
}

FsStatus SideFolders::confirm()
{
    if (!rootFolder_.isOpen()) return openRoot();
    // Once the root is open, only its path is checked again, without reopening it.
    if (!fileSystem_.isFolderAt(rootFolder_, root_)) stop();
    return FsStatus::success();
}

FsStatus SideFolders::readFrom(std::string_view relative, const FolderHandle*& folder, std::string& name, bool& wasHeld)
{
    wasHeld = false;
    if (!paths::isPlainRelative(relative)) return FsStatus::fromErrno(EINVAL);
    // Noted before confirm, which may open the root now. An item at the top then reports wasHeld
    // false on the call that opened the root.
    const bool rootWasOpen = rootFolder_.isOpen();
    if (auto status = confirm(); !status) return status;
    name.assign(paths::lastComponent(relative));
    const std::string_view parent = paths::parent(relative);
    if (parent.empty()) {
        wasHeld = rootWasOpen;
        folder = &rootFolder_;
        return FsStatus::success();
    }
    // A linear search is enough for at most kept entries.
    const auto found = std::find_if(held_.begin(), held_.end(), [&](const auto& entry) { return entry.first == parent; });
    if (found != held_.end()) {
        wasHeld = true;
        // Moves the entry used to the end: using A in [A, B, C] gives [B, C, A].
        std::rotate(found, found + 1, held_.end());
    } else {
        FolderHandle opened;
        if (auto status = fileSystem_.openFolderBeneath(rootFolder_, parent, FolderAccess::locate, opened); !status)
            return status;
        // When full, the least recently used entry at the front is dropped before the new one is
        // added.
        if (held_.size() == kept) held_.erase(held_.begin());
        held_.emplace_back(std::string(parent), std::move(opened));
    }
    folder = &held_.back().second;
    return FsStatus::success();
}

FsStatus SideFolders::writeTo(std::string_view relative, FolderHandle& opened, const FolderHandle*& folder, std::string& name)
{
    if (!paths::isPlainRelative(relative)) return FsStatus::fromErrno(EINVAL);
    if (auto status = confirm(); !status) return status;
    name.assign(paths::lastComponent(relative));
    const std::string_view parent = paths::parent(relative);
    if (parent.empty()) {
        folder = &rootFolder_;
        return FsStatus::success();
    }
    folder = &opened;
    // Usually the folder is there already; it is made only when it is not.
    if (fileSystem_.openFolderBeneath(rootFolder_, parent, FolderAccess::locate, opened)) return FsStatus::success();
    return fileSystem_.openOrMakeFolderBeneath(rootFolder_, parent, opened);
}

FsStatus SideFolders::makeFolder(std::string_view relative, FolderHandle& made)
{
    if (!paths::isPlainRelative(relative)) return FsStatus::fromErrno(EINVAL);
    if (auto status = confirm(); !status) return status;
    return fileSystem_.openOrMakeFolderBeneath(rootFolder_, relative, made);
}

void SideFolders::forget(std::string_view relative)
{
    // An empty path drops the root too, so the next confirm reopens it and checks it against the
    // expected folder.
    if (relative.empty()) {
        rootFolder_ = FolderHandle();
        held_.clear();
        return;
    }
    std::erase_if(held_, [&](const auto& entry) {
        const std::string& path = entry.first;
        // Matched by whole components: forgetting "Doc" drops "Doc" and "Doc/x" but keeps "Docs".
        return path.starts_with(relative) && (path.size() == relative.size() || path[relative.size()] == '/');
    });
}

}  // namespace kolvar
