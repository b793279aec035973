/*
 * Wraps the POSIX file system so that chosen listings and copies block on a shared mutex and
 * condition variable until release() is called from another thread. The released flag never
 * resets, so every paused call after release() passes straight through. Copies of other names are
 * slowed by a fixed sleep. Names matching the fixed "Private" and "Locked" patterns fail with
 * EACCES.
 */
#include "Tools/PausingFileSystem.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace kolvar::app {

PausingFileSystem::PausingFileSystem(std::string pausedScanSuffix, std::string pausedCopyName)
    : pausedScanSuffix_(std::move(pausedScanSuffix)), pausedCopyName_(std::move(pausedCopyName))
{
}

FsStatus PausingFileSystem::list(const FolderHandle& folder, const ListingVisitor& visitor)
{
    // Matches on the end of the whole path, so "/Photos" holds "/Backup/Photos" but not "/Photos
    // Backup".
    if (folder.path().ends_with(pausedScanSuffix_)) waitForRelease();
    if (folder.path().ends_with("/Private")) return FsStatus::fromErrno(EACCES);
    return PosixFileSystem::list(folder, visitor);
}

FsStatus PausingFileSystem::copyFileAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                                       const std::string& toName, const CopyWatch& watch)
{
    pauseBeforeCopying(fromName);
    if (fromName.starts_with("Locked")) return FsStatus::fromErrno(EACCES);
    return PosixFileSystem::copyFileAt(fromFolder, fromName, toFolder, toName, watch);
}

FsStatus PausingFileSystem::copyFileWholeAt(const FolderHandle& fromFolder, const std::string& fromName,
                                            const FolderHandle& toFolder, const std::string& toName, const CopyWatch& watch)
{
    pauseBeforeCopying(fromName);
    if (fromName.starts_with("Locked")) return FsStatus::fromErrno(EACCES);
    return PosixFileSystem::copyFileWholeAt(fromFolder, fromName, toFolder, toName, watch);
}

void PausingFileSystem::pauseBeforeCopying(const std::string& name)
{
    if (name == pausedCopyName_) waitForRelease();
    // Every other copy takes a moment, as on a real disk, so that the
    // progress reported after it is not merged into the next one.
    else std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void PausingFileSystem::release()
{
    std::lock_guard lock(mutex_);
    // Set under the lock so that a waiter cannot miss the notify between checking the flag and
    // sleeping.
    isReleased_ = true;
    released_.notify_all();
}

void PausingFileSystem::waitForRelease()
{
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wakeups, and it returns at once if release() already ran.
    released_.wait(lock, [this] { return isReleased_; });
}

}  // namespace kolvar::app
