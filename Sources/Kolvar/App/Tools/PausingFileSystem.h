#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "FileSystem/PosixFileSystem.h"

namespace kolvar::app {

// The real disk, except that walking a folder whose path ends in
// `pausedScanSuffix` and copying a file named `pausedCopyName` wait until
// release(): a pair can be held in the middle of comparing or of syncing
// for as long as a picture of it takes. Other copies take 100 ms each.
// Every operation goes through the interface's own composition (nothing of
// the real disk's shortcuts), so that each copy passes through copyFile.
class PausingFileSystem : public FileSystem {
public:
    PausingFileSystem(std::string pausedScanSuffix, std::string pausedCopyName);

    bool isDirectory(const std::string& path) override { return disk_.isDirectory(path); }
    std::optional<ItemInfo> info(const Place& place) override { return disk_.info(place); }
    FsStatus walk(const std::string& root, const WalkVisitor& visitor) override;
    FsStatus createDirectories(const Place& place) override { return disk_.createDirectories(place); }
    FsStatus copyFile(const Place& from, const Place& to) override;
    FsStatus replace(const Place& from, const Place& to) override { return disk_.replace(from, to); }
    FsStatus move(const Place& from, const Place& to) override { return disk_.move(from, to); }
    FsStatus trash(const Place& place) override { return disk_.trash(place); }
    FsStatus removeTree(const Place& place) override { return disk_.removeTree(place); }
    std::optional<timespec> modificationTime(const Place& place) override { return disk_.modificationTime(place); }
    FsStatus setModificationTime(const Place& place, timespec time) override
    {
        return disk_.setModificationTime(place, time);
    }
    FsStatus readFile(const std::string& path, std::string& contents) override { return disk_.readFile(path, contents); }
    FsStatus writeFileAtomically(const std::string& path, std::string_view contents) override
    {
        return disk_.writeFileAtomically(path, contents);
    }

    void release();

private:
    void waitForRelease();

    PosixFileSystem disk_;
    std::string pausedScanSuffix_;
    std::string pausedCopyName_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool isReleased_ = false;
};

}  // namespace kolvar::app
