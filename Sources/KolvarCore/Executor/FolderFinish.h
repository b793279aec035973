#pragma once

#include <string>
#include <utility>
#include <vector>

#include "FileSystem/FileSystem.h"
#include "Models/SyncPlan.h"

namespace kolvar {

// Gives the folders a run changed their source folders' details once the
// run is over. A folder the run made is made open to this user alone and
// gets its source's owner, permission bits, extended attributes, ACLs and
// time only now, when it is filled: it is never open to more people than its
// source while the run works in it. A folder the run added, removed or
// replaced items in gets its source's time back, since those changes moved
// its own. Deepest first, each folder reached beneath its side's folder
// without following any link.
//
// A folder that the run changed on both sides (a two-way run) keeps the time
// it has: neither side's is its source's any more. One that is gone, on
// either side, is passed over, and so is a side whose folder is no longer
// the one that was there when the run started (a drive taken away). Folder times are never compared by a plan, so
// one left as it is costs nothing but an rsync's notice.
//
// Lives for one run, on the run's thread. Should the run end early (it was
// cancelled, or a side went away), the folders are finished when it goes.
class FolderFinish {
public:
    // Opens the two sides' folders, to finish nothing outside them.
    FolderFinish(const std::string& left, const std::string& right, FileSystem& fileSystem, const SyncPlan& plan);
    ~FolderFinish();
    FolderFinish(const FolderFinish&) = delete;
    FolderFinish& operator=(const FolderFinish&) = delete;

    // Finishes the folders, once; a detail one could not keep is told to
    // `unkept`.
    void finish(const UnkeptHandler& unkept);

    // One folder to finish: its side, its path below the side's folder ("" is
    // the side's folder itself), and whether the run made it.
    struct Folder {
        Side side;
        std::string path;
        bool made;
        friend bool operator==(const Folder&, const Folder&) = default;
    };
    // The folders `plan` changes, in the order they are finished.
    static std::vector<Folder> foldersOf(const SyncPlan& plan);

private:
    void finishSide(Side side, const std::vector<Folder>& folders, const UnkeptHandler& unkept);
    // The side's folder, when it is still the one opened at the start.
    const FolderHandle* root(Side side);

    const std::string& left_;
    const std::string& right_;
    FileSystem& fileSystem_;
    const SyncPlan& plan_;
    FolderHandle leftRoot_, rightRoot_;
    bool finished_ = false;
};

}  // namespace kolvar
