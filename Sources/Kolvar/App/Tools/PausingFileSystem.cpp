#include "Tools/PausingFileSystem.h"

#include <chrono>
#include <thread>

namespace kolvar::app {

PausingFileSystem::PausingFileSystem(std::string pausedScanSuffix, std::string pausedCopyName)
    : pausedScanSuffix_(std::move(pausedScanSuffix)), pausedCopyName_(std::move(pausedCopyName))
{
}

FsStatus PausingFileSystem::walk(const std::string& root, const WalkVisitor& visitor)
{
    if (root.ends_with(pausedScanSuffix_)) waitForRelease();
    return disk_.walk(root, visitor);
}

FsStatus PausingFileSystem::copyFile(const Place& from, const Place& to)
{
    if (from.relative == pausedCopyName_) waitForRelease();
    // Every other copy takes a moment, as on a real disk, so that the
    // progress reported after it is not merged into the next one.
    else std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return disk_.copyFile(from, to);
}

void PausingFileSystem::release()
{
    std::lock_guard lock(mutex_);
    isReleased_ = true;
    released_.notify_all();
}

void PausingFileSystem::waitForRelease()
{
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return isReleased_; });
}

}  // namespace kolvar::app
