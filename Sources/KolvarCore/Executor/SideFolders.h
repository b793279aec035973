#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FileSystem/FileSystem.h"

namespace kolvar {

// The open folders of one side of a pair during a run, so that a run of
// thousands of files does not open every folder on the way for each of them.
//
// The side's own folder must stay the one the run started on: the folder
// `expected` names (the one the scan walked, or the one at the path when the
// run began). It is opened once and its path looked at again before each
// read and write, and at each `confirm`: should the path lead elsewhere (a
// drive removed, its bare mount point standing in its place, or another
// folder put there), the run stops with SyncError's `folderReplaced` rather
// than write into whatever now stands at the path, or copy on from a folder
// the user took away. A folder that a file is read from is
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
    // Without `expected`, the folder at `root` when it is first opened is
    // the side's folder.
    SideFolders(FileSystem& fileSystem, const std::string& root, std::optional<FolderInode> expected);

    // Throws SyncError::folderReplaced when the path of the side's folder no
    // longer leads to the side's folder; opens that folder when it is not
    // open yet, and fails as the opening fails. Reading and writing confirm
    // first.
    FsStatus confirm();

    // The folder holding the item `relative` ("Docs/a.txt"), for reading it,
    // and the item's name; `wasHeld` tells whether the folder was held open
    // from an earlier call rather than opened now. The folder stays valid
    // until the next call.
    FsStatus readFrom(std::string_view relative, const FolderHandle*& folder, std::string& name, bool& wasHeld);
    // Opens the folder that is to hold the item `relative`, making it and
    // its missing parents, and gives the item's name. `folder` points to
    // `opened`, or to the side's own folder for an item at the top.
    FsStatus writeTo(std::string_view relative, FolderHandle& opened, const FolderHandle*& folder, std::string& name);
    // Opens the folder `relative`, making it and its missing parents.
    FsStatus makeFolder(std::string_view relative, FolderHandle& made);
    // Forgets the folders held at or below `relative` (all of them, the
    // side's own folder too, for an empty `relative`): the item there has
    // been changed, or is no longer where it was.
    void forget(std::string_view relative);

private:
    FsStatus openRoot();
    [[noreturn]] void stop() const;

    // The folders kept for reading: few, as a plan's items come folder by
    // folder.
    static constexpr std::size_t kept = 8;

    FileSystem& fileSystem_;
    const std::string& root_;
    std::optional<FolderInode> expected_;
    FolderHandle rootFolder_;
    // The most recently used last.
    std::vector<std::pair<std::string, FolderHandle>> held_;
};

}  // namespace kolvar
