#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kolvar {

// What one handler call of a FolderWatcher says about the changes it
// reports, so that the owner can re-list only the folders that changed.
//
// When `describable` is true, every change on disk since the previous call
// (or since the watcher was made) is either in the listing of one of
// `folders` (an item in it made, removed, renamed, written or with changed
// attributes) or anywhere below a folder marked `wholeTree`. When it is
// false, `folders` may miss changes and the owner must look at everything
// below every root again. That happens when the system's event queue
// overflowed, when the watch is incomplete (isComplete() is false), when a
// root went away or came back (`rootsChanged`), or when more folders changed
// than a batch keeps.
struct WatchBatch {
    struct Folder {
        // The place of the root in the watcher's paths.
        std::size_t root = 0;
        // The folder's path relative to that root, names joined by '/', the
        // bytes as the system gave them; "" for the root itself.
        std::string path;
        // The folder was made or moved in: everything below it is new to
        // the owner, not just its listing.
        bool wholeTree = false;

        bool operator==(const Folder&) const = default;
    };

    // Each changed folder once, in order of root and then path. A folder
    // made, moved in or moved out is also a change of its parent.
    std::vector<Folder> folders;
    bool describable = true;
    // A root went away (deleted, moved away, its volume unmounted) or a
    // folder appeared at its path again; FolderWatcher::rootsPresent() says
    // which roots are there now.
    bool rootsChanged = false;
};

}  // namespace kolvar
