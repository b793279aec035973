#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "FileSystem/PosixFileSystem.h"

namespace kolvar::app {

// The real disk, except that listing a folder whose path ends in
// `pausedScanSuffix` and copying a file named `pausedCopyName` wait until
// release(): a pair can be held in the middle of comparing or of syncing
// for as long as a picture of it takes. Other copies take 100 ms each.
// A file named "Locked…" cannot be copied and a folder named "Private"
// cannot be listed (permission denied), for a picture of what a run could
// not sync and a comparison could not read.
class PausingFileSystem : public PosixFileSystem {
public:
    PausingFileSystem(std::string pausedScanSuffix, std::string pausedCopyName);

    FsStatus list(const FolderHandle& folder, const ListingVisitor& visitor) override;
    FsStatus copyFileAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                        const std::string& toName, const CopyWatch& watch) override;
    FsStatus copyFileWholeAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                             const std::string& toName, const CopyWatch& watch) override;

    void release();

private:
    void waitForRelease();
    // Holds or slows the copy of `name` as described above.
    void pauseBeforeCopying(const std::string& name);

    std::string pausedScanSuffix_;
    std::string pausedCopyName_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool isReleased_ = false;
};

}  // namespace kolvar::app
