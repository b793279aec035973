#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FileSystem/FileSystem.h"

namespace kolvar {

// The open folders of one side of a pair during a run, so that a run of
// thousands of files does not open every folder on the way for each of them.
//
// The side's own folder is opened once and looked at again before each
// write: should another folder have taken its path, the new one is opened,
// as a fresh look-up by path would. A folder that a file is read from is
// kept open among the few used last, reached beneath the side's folder
// without following any link; the run forgets the ones at or below each
// item it changes, so a folder it removes or renames is never read from
// under its old path. A folder that a file is written into is opened afresh
// for that write, never kept: a write must never land in a folder that has
// left the path it was planned for, nor reach one through a link that took a
// folder's place since.
//
// Lives for one run, on the run's thread.
class SideFolders {
public:
    SideFolders(FileSystem& fileSystem, const std::string& root);

    // The folder holding the item `relative` ("Docs/a.txt"), for reading it,
    // and the item's name; `wasHeld` tells whether the folder was held open
    // from an earlier call rather than opened now. The folder stays valid
    // until the next call.
    FsStatus readFrom(std::string_view relative, const FolderHandle*& folder, std::string& name, bool& wasHeld);
    // Opens the folder that is to hold the item `relative`, making it and
    // its missing parents, and gives the item's name. `folder` points to
    // `opened`, or to the side's own folder for an item at the top.
    FsStatus writeTo(std::string_view relative, FolderHandle& opened, const FolderHandle*& folder, std::string& name);
    // Forgets the folders held at or below `relative` (all of them, the
    // side's own folder too, for an empty `relative`): the item there has
    // been changed, or is no longer where it was.
    void forget(std::string_view relative);

private:
    FsStatus openRoot();

    // The folders kept for reading: few, as a plan's items come folder by
    // folder.
    static constexpr std::size_t kept = 8;

    FileSystem& fileSystem_;
    const std::string& root_;
    FolderHandle rootFolder_;
    // The most recently used last.
    std::vector<std::pair<std::string, FolderHandle>> held_;
};

}  // namespace kolvar
