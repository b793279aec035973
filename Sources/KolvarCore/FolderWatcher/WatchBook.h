#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "FolderWatcher/WatchTree.h"

namespace kolvar {

// One inotify event, decoded: the watch it came from, what happened, the
// cookie that pairs the two halves of a rename, and the name of the item
// inside the watched folder ("" for the folder itself).
struct WatchEvent {
    int wd = -1;
    std::uint32_t mask = 0;
    std::uint32_t cookie = 0;
    std::string_view name;
};

// The book of what the process watches: each owner's tree of folders, which
// owners share each watch descriptor, and the halves of renames still
// waiting for their other half. It takes decoded events and says what they
// call for (which folders of which owner changed, which roots went away,
// which folders to start watching, which watches to give back to the system), leaving every system call,
// thread and clock to its caller, so that its rules can be checked with
// made-up events.
// Not thread-safe: the watchers' reader thread owns the book.
class WatchBook {
public:
    using Owner = std::uint64_t;

    // A folder that should be watched: the caller adds a watch for `path`
    // and hands the descriptor to place(). `parent` is WatchTree::none for a
    // root, and then `root` is its place among the owner's roots; the
    // folder's own name starts at `nameStart` in `path`.
    struct Folder {
        Owner owner;
        int parent;
        std::string path;
        std::size_t nameStart;
        std::size_t root = 0;
    };

    // A folder whose listing changed, or, with `wholeTree`, a folder made or
    // moved in whose every level is new to the owner.
    struct Change {
        Owner owner;
        std::size_t root;  // the owner's root it is under
        std::string path;  // relative to that root, "" for the root itself
        bool wholeTree = false;
    };

    // What a call asks of its caller. Calls append, so one value can gather
    // the effects of several calls.
    struct Effects {
        std::vector<Change> changed;  // may repeat
        std::vector<Owner> lost;      // owners that saw changes that cannot be placed
        std::vector<std::pair<Owner, std::size_t>> rootsGone;  // roots no longer watched, by owner and place
        std::vector<Folder> toWatch;  // folders that appeared, to be watched with all below them
        std::vector<int> toRemove;    // watches that no owner needs any more
        bool rescan = false;          // events were lost: walk every owner's roots again
    };

    void addOwner(Owner owner);
    // Forgets the owner and its pending renames.
    void removeOwner(Owner owner, Effects& effects);

    // Records that watch `wd` (just added for `path`) is the owner's folder
    // below `parent`. True when the folder's subfolders should be watched
    // too; false when it is refused (it is already the owner's at a place
    // that would make a loop), and then its watch is in toRemove if no owner
    // holds it.
    bool place(const Folder& folder, int wd, Effects& effects);
    // Stops watching the owner's root (it was found gone or replaced) and
    // everything below it.
    void releaseRoot(Owner owner, std::size_t root, Effects& effects);

    void handle(const WatchEvent& event, Effects& effects);
    // Called once no event is queued: a rename half still alone means the
    // folder left every watched tree, so it stops being watched.
    void settleMoves(Effects& effects);

    bool isWatched(int wd) const { return owners_.count(wd) != 0; }
    std::size_t watchCount() const { return watchCount_; }
    std::size_t folderCount(Owner owner) const;
    // The folder's whole path, or nothing if the owner does not have it (or
    // has it cut loose while a rename is pending).
    std::optional<std::string> path(Owner owner, int wd) const;

private:
    struct Book {
        WatchTree tree;
        // Folders seen leaving by a rename, by its cookie, until the other
        // half of the rename says where they went.
        std::unordered_map<std::uint32_t, int> moving;
        // The watch of each present root, by the root's place.
        std::unordered_map<std::size_t, int> roots;
    };

    void handleFor(Owner owner, Book& book, const WatchEvent& event, Effects& effects);
    void release(Owner owner, Book& book, int wd, bool kernelDropped, Effects& effects);
    std::optional<std::size_t> rootAt(const Book& book, int wd) const;
    void noteChange(Owner owner, const Book& book, const WatchEvent& event, Effects& effects) const;

    std::unordered_map<Owner, Book> books_;
    // Each watch's owners, one entry per owner: most watches have just one,
    // and an entry costs far less than a list per watch.
    std::unordered_multimap<int, Owner> owners_;
    std::size_t watchCount_ = 0;
};

}  // namespace kolvar
