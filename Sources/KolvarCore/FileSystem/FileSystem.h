#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "FileSystem/FsStatus.h"
#include "Models/Timestamp.h"

namespace kolvar {

// An item named by a folder and a path below it. The folder is opened as
// given (symbolic links in it are followed: it is the user's choice); the
// relative part is walked one component at a time and never through a
// symbolic link, so an operation on a Place cannot reach outside `folder`.
// An empty `relative` names the folder itself.
struct Place {
    std::string folder;
    std::string relative;

    // The place of an absolute path: its parent folder and its name.
    static Place ofPath(std::string_view absolutePath);
    std::string fullPath() const;
};

enum class ItemType { file, directory, symlink, other };

// What a walk or a look-up tells about one item.
struct ItemInfo {
    ItemType type = ItemType::file;
    std::int64_t size = 0;
    Timestamp modified = distantPast;
    // For a folder met by a walk: the errno with which its contents could not
    // be listed (it vanished, or access is refused), 0 when they could. A
    // folder found removed once it was listed is visited a second time, with
    // ENOENT here: what was listed of it may be incomplete.
    int unlistable = 0;
};

enum class WalkAction { proceed, skipDescendants, stop };

// Called for each item below a walked folder, in pre-order. A folder is
// opened before it is visited, so its `info` tells whether its contents can
// be listed. `relativePath` is
// the item's path below the folder ("Docs/a.txt"), valid for the call only.
// `info` is empty when the item's values could not be read.
using WalkVisitor = std::function<WalkAction(std::string_view relativePath, const std::optional<ItemInfo>& info)>;

// The visitor of a walk spread over several threads: called from all of them
// at once, each call naming its worker (0 to threads - 1); calls of one
// worker never overlap. `stop` from any worker ends the whole walk.
using ParallelWalkVisitor =
    std::function<WalkAction(int worker, std::string_view relativePath, const std::optional<ItemInfo>& info)>;

// The engine's one door to the disk. Every failure carries the system's text
// for its error. `FileSystem::standard()` is the real disk; tests put
// fault-injecting implementations in its place. Implementations must be safe
// to call from several threads at once.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The process's real file system. Lives for the whole process.
    static FileSystem& standard();

    // True when `path` (links followed) exists and is a directory.
    virtual bool isDirectory(const std::string& path) = 0;
    // The item itself (a link is reported as a link), or nothing when absent
    // or unreachable.
    virtual std::optional<ItemInfo> info(const Place& place) = 0;
    bool exists(const Place& place) { return info(place).has_value(); }

    // Visits every item below `root` once, never entering symbolic links.
    // Folders that cannot be opened are passed over. Fails only when `root`
    // itself cannot be opened as a folder.
    virtual FsStatus walk(const std::string& root, const WalkVisitor& visitor) = 0;
    // The same walk spread over `threads` threads: every folder is still
    // visited before what it holds, but across folders the order is not
    // defined. This default walks on the calling thread alone, as worker 0.
    virtual FsStatus walkParallel(const std::string& root, int threads, const ParallelWalkVisitor& visitor);

    // Creates the folder and any missing parents; an existing folder is success.
    virtual FsStatus createDirectories(const Place& place) = 0;
    // Copies a regular file to a name that must not exist yet, with its
    // permission bits and its modification time to the nanosecond. A failed
    // copy leaves nothing at `to`.
    virtual FsStatus copyFile(const Place& from, const Place& to) = 0;
    // Copies a file to `to` the safe way: into `temporaryName` in the folder
    // of `to` (made with its parents when missing), then renamed to `to` in
    // one step, so `to` is always the old file or the whole new one. With
    // `replaceExisting` off, an item that stands at `to` is left alone and
    // the copy fails with "File exists".
    // On failure the temporary copy is gone and `to` untouched. The real disk
    // does this with fewer look-ups; the composed version here is what the
    // fault-injecting file systems run.
    virtual FsStatus copyIntoPlace(const Place& from, const Place& to, const std::string& temporaryName, bool replaceExisting);
    // Puts `from` in place of `to` in one step (a rename over it). A link or
    // special file standing at `to` is left alone: "File exists".
    virtual FsStatus replace(const Place& from, const Place& to) = 0;
    // Renames; fails when something already exists at `to`.
    virtual FsStatus move(const Place& from, const Place& to) = 0;
    // Moves the item to the Trash of its volume. Fails where the volume has
    // no Trash.
    virtual FsStatus trash(const Place& place) = 0;
    // Deletes the item at once, a folder with all it holds. Links are
    // removed, never followed.
    virtual FsStatus removeTree(const Place& place) = 0;

    virtual std::optional<timespec> modificationTime(const Place& place) = 0;
    virtual FsStatus setModificationTime(const Place& place, timespec time) = 0;

    // Reads a whole file.
    virtual FsStatus readFile(const std::string& path, std::string& contents) = 0;
    // Writes a whole file through a temporary file that is flushed to disk and
    // renamed over `path`: a reader sees the old file or the new, never half.
    virtual FsStatus writeFileAtomically(const std::string& path, std::string_view contents) = 0;
};

// A fresh random identifier in upper-case canonical form
// ("1B4E28BA-2FA1-11D2-883F-0016D3CCA427").
std::string newIdentifier();

}  // namespace kolvar
