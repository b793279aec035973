#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "FileSystem/Descriptor.h"
#include "FileSystem/FileSystemKind.h"
#include "FileSystem/FolderHandle.h"
#include "FileSystem/FsStatus.h"
#include "FileSystem/Identifier.h"
#include "Models/FileTime.h"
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

// A kind of detail that a copy carries where the destination's file system
// can hold it, and goes on without where it cannot.
enum class UnkeptDetail { extendedAttributes, accessControlLists };

// Told of a detail a copy could not keep; called on the copying thread.
using UnkeptHandler = std::function<void(UnkeptDetail)>;

// Who follows one file's copy while it runs. Between two chunks of content
// the copy asks `isStopped`, and on true stops and leaves nothing behind;
// it tells `copied` the bytes copied so far of this file, and `unkept` of a
// detail the destination could not hold (the copy is made without it). Any
// may be empty. All are called on the copying thread.
struct CopyWatch {
    std::function<bool()> isStopped;
    std::function<void(std::int64_t)> copied;
    UnkeptHandler unkept;
    // Asked just before a temporary copy is made under its name: what made
    // the name can note it first, so that a run killed during the copy has
    // its leftover found. May be empty.
    std::function<void(const std::string& temporaryName)> beforeTemporary;
    // Asked just before the copy replaces the item at its name; a failure
    // leaves that item as it is and fails the copy with this status. May be
    // empty.
    std::function<FsStatus()> beforeReplace;
};

// What `carryFolderDetails` gives a folder of its source folder.
enum class FolderDetails {
    // The modification time alone: the folder was there before the run.
    time,
    // Its owner and group (where this process may give them), its permission
    // bits, extended attributes and ACLs, then its time: the run made it.
    all,
};

// What a walk or a look-up tells about one item.
struct ItemInfo {
    ItemType type = ItemType::file;
    std::int64_t size = 0;
    FileTime modified = unknownFileTime;
    // The same time as the system gives it.
    timespec modifiedTime{};
    // For a folder met by a walk: the errno with which its contents could not
    // be listed (it vanished, access is refused, the listing failed), 0 when
    // they could. A folder found removed once it was listed, or whose listing
    // failed partway, is visited a second time with the errno here: what was
    // listed of it may be incomplete.
    int unlistable = 0;
    // For an item met by a walk: the errno with which its details could not
    // be read, 0 when they could. Its type and values are then unknown.
    int unreadable = 0;
    // The device that holds it, and its permission bits with the set-id and
    // sticky bits (st_mode & 07777), where its details were read.
    std::uint64_t device = 0;
    std::uint32_t permissions = 0;
    // The user id of its owner, where its details were read.
    std::uint32_t owner = 0;
};

enum class WalkAction { proceed, skipDescendants, stop };

// Called for each item below a walked folder, in pre-order. A folder is
// opened before it is visited, so its `info` tells whether its contents can
// be listed. `relativePath` is the item's path below the folder
// ("Docs/a.txt"), valid for the call only. An item whose details cannot be
// read is visited with `unreadable` set; an item gone between the listing
// and the look at it is not visited. `info` is never empty from the walks
// here; a visitor treats an empty one as unreadable.
using WalkVisitor = std::function<WalkAction(std::string_view relativePath, const std::optional<ItemInfo>& info)>;

// The visitor of a walk spread over several threads: called from all of them
// at once, each call naming its worker (0 to threads - 1); calls of one
// worker never overlap. `stop` from any worker ends the whole walk.
using ParallelWalkVisitor =
    std::function<WalkAction(int worker, std::string_view relativePath, const std::optional<ItemInfo>& info)>;

// One entry of a folder's listing: its name and, where the listing tells
// it, its type (without looking at the item).
struct ListedEntry {
    std::string_view name;
    std::optional<ItemType> type;
};
// Called for each entry of a listing; false stops the listing.
using ListingVisitor = std::function<bool(const ListedEntry& entry)>;

// How a rename treats an item that stands at the new name.
enum class RenameMode {
    // A file or folder there is replaced; a link or special file is left
    // alone ("File exists"): it took the file's place after it was planned on.
    replaceFile,
    // Anything there is left alone ("File exists").
    keepExisting,
};

// The engine's one door to the disk. Every failure carries the system's text
// for its error. `FileSystem::standard()` is the real disk.
//
// The interface has two layers. The primitives (virtual, one system call's
// worth each) work on items named by an open `FolderHandle` and a single
// name; implementations provide them, and fault-injecting ones in tests
// override the ones they break. The operations on Places, the walks and the
// copy into place are composed from the primitives once, here, so every
// implementation runs the same steps and a fault injected into a primitive
// reaches every operation that uses it.
//
// Implementations must be safe to call from several threads at once.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The process's real file system. Lives for the whole process.
    static FileSystem& standard();

    // --- Primitives ---------------------------------------------------------

    // Opens the folder at an absolute path; symbolic links in it are followed
    // (a pair's folder is the user's choice).
    virtual FsStatus openFolder(const std::string& path, FolderAccess access, FolderHandle& folder) = 0;
    // Opens the folder `relative` ("a/b") below `base` without following any
    // symbolic link on the way and without leaving `base`: a link met gives
    // "Not a directory", a "." or ".." component "Invalid argument".
    virtual FsStatus openFolderBeneath(const FolderHandle& base, std::string_view relative, FolderAccess access,
                                       FolderHandle& folder) = 0;
    // True when the folder at the absolute `path` (links followed) is the
    // one `folder` holds open: not removed, renamed away or replaced since
    // it was opened.
    virtual bool isFolderAt(const FolderHandle& folder, const std::string& path) = 0;
    // Calls `visitor` for each entry of the folder (opened for either access),
    // never for "." and "..". Fails when the listing cannot be read; the
    // entries visited before may then be only a part.
    virtual FsStatus list(const FolderHandle& folder, const ListingVisitor& visitor) = 0;
    // The details of the item `name` in `folder`, a link as a link. An empty
    // `name` asks for the folder itself, and fails with "No such file or
    // directory" once the folder has been removed, though still open.
    virtual FsStatus detailsAt(const FolderHandle& folder, const std::string& name, ItemInfo& info) = 0;
    // Makes the folder `name`, open to this process's user alone (0700)
    // whatever the umask: a folder is filled before it is given its source's
    // bits (see `carryFolderDetails`), so it is never open to more people
    // than its source while it is. One that exists already fails with "File
    // exists".
    virtual FsStatus makeFolderAt(const FolderHandle& folder, const std::string& name) = 0;
    // The same, open to its owner alone (mode 0700), whatever the umask.
    virtual FsStatus makePrivateFolderAt(const FolderHandle& folder, const std::string& name) = 0;
    // Makes the new file `name` holding `contents`, readable by its owner
    // alone; one that exists already (a link too) fails with "File exists".
    // A write that fails leaves no file.
    virtual FsStatus createFileAt(const FolderHandle& folder, const std::string& name, std::string_view contents) = 0;
    // Opens the regular file `name` (never through a link) for reading and
    // appending, made first with `create` (then one that exists fails with
    // "File exists"), and takes the lock that marks it in use by a live
    // process: the lock goes when `file` is closed or the process ends, kill
    // -9 included. A file another holds fails at once with EWOULDBLOCK.
    virtual FsStatus openLockedFileAt(const FolderHandle& folder, const std::string& name, bool create, Descriptor& file) = 0;
    // Appends `text` to a file opened by `openLockedFileAt`. No flush to
    // disk: what is written survives the process, not a power cut.
    virtual FsStatus appendToFile(const Descriptor& file, std::string_view text) = 0;
    // Reads a file opened by `openLockedFileAt` from its start.
    virtual FsStatus readOpenFile(const Descriptor& file, std::string& contents) = 0;
    // Copies the regular file `fromName` to the new name `toName`, with its
    // permission bits, its extended attributes (`user.*`) and ACL, and its
    // modification time to the nanosecond; its holes stay holes. Run as
    // root, the copy gets the source's owner and group; a set-user-id or
    // set-group-id bit is kept only where the copy's owner and group are
    // the source's. The copy is never readable by more people than the
    // source at any moment. A failed copy leaves nothing at `toName`; a file
    // that changes while it is copied fails the copy. A copy stopped through
    // `watch` fails with ECANCELED.
    virtual FsStatus copyFileAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                                const std::string& toName, const CopyWatch& watch) = 0;
    // The same, but `toName` appears only once the copy is whole, in one
    // step, and a failed or interrupted copy leaves nothing behind: no
    // temporary name is needed. Where the file system cannot do this it
    // fails with EOPNOTSUPP, as this default does, and the caller copies to
    // a temporary name and renames it.
    virtual FsStatus copyFileWholeAt(const FolderHandle& fromFolder, const std::string& fromName,
                                     const FolderHandle& toFolder, const std::string& toName, const CopyWatch& watch);
    // Sets `same` to whether the regular files `aName` in `aFolder` and
    // `bName` in `bFolder` hold the same bytes (or are one file); a link or
    // anything but a regular file fails with the reason. Where the file
    // system cannot tell, it fails with EOPNOTSUPP, as this default does.
    virtual FsStatus compareFilesAt(const FolderHandle& aFolder, const std::string& aName, const FolderHandle& bFolder,
                                    const std::string& bName, bool& same);
    virtual FsStatus renameAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                              const std::string& toName, RenameMode mode) = 0;
    // Removes a file, link or special file, or with `isFolder` an empty folder.
    virtual FsStatus removeAt(const FolderHandle& folder, const std::string& name, bool isFolder) = 0;
    virtual FsStatus setModificationTimeAt(const FolderHandle& folder, const std::string& name, timespec time) = 0;
    // Gives the folder `to` the `details` of the folder `from`, both opened
    // with list access; the time comes last. A set-user-id or set-group-id
    // bit is kept as for a file's copy. A detail `to` cannot hold is told to
    // `unkept` and passed over. This default fails with EOPNOTSUPP.
    virtual FsStatus carryFolderDetails(const FolderHandle& from, const FolderHandle& to, FolderDetails details,
                                        const UnkeptHandler& unkept);
    // Gives the item `toName` in `toFolder` the permission bits of the item
    // `fromName` in `fromFolder`, and its owner and group where this process
    // may, by the rules of a file's copy (a set-user-id or set-group-id bit
    // is kept only where the owner and group are the source's); nothing
    // else. Both must be regular files or both folders, never links ("Not a
    // directory" or "File exists" otherwise). This default fails with
    // EOPNOTSUPP.
    virtual FsStatus carryPermissionsAt(const FolderHandle& fromFolder, const std::string& fromName,
                                        const FolderHandle& toFolder, const std::string& toName);
    // Moves the item to the Trash (see Trash.h), reached through `folder`
    // alone. Fails where no Trash can be used for it. Composed from the
    // primitives above; virtual so that tests can break it as a whole.
    virtual FsStatus trashAt(const FolderHandle& folder, const std::string& name);
    // The type of the file system that holds the item at an absolute path
    // (statfs's `f_type`, such as 0xEF53 for ext4).
    virtual FsStatus fileSystemType(const std::string& path, std::int64_t& type) = 0;
    // Reads a whole file.
    virtual FsStatus readFile(const std::string& path, std::string& contents) = 0;
    // Reads at most `bytes` bytes from the start of a file or block device
    // (a volume's boot sector). This default fails with EOPNOTSUPP.
    virtual FsStatus readStart(const std::string& path, std::size_t bytes, std::string& contents);
    // Writes a whole file through a temporary file that is flushed to disk and
    // renamed over `path`: a reader sees the old file or the new, never half.
    virtual FsStatus writeFileAtomically(const std::string& path, std::string_view contents) = 0;

    // --- Operations on Places, composed from the primitives ----------------

    // True when `path` (links followed) exists and is a directory.
    bool isDirectory(const std::string& path);
    // The item itself (a link is reported as a link), or nothing when absent
    // or unreachable.
    std::optional<ItemInfo> info(const Place& place);
    // The same, with the reason when there is none ("No such file or
    // directory" only when nothing is there).
    FsStatus details(const Place& place, ItemInfo& info);
    bool exists(const Place& place) { return info(place).has_value(); }
    // Opens the folder that holds `place` and gives the item's name in it.
    FsStatus openParent(const Place& place, FolderHandle& parent, std::string& name);

    // Visits every item below `root` once, never entering symbolic links.
    // Folders that cannot be opened or listed are visited as unlistable and
    // passed over. Fails only when `root` itself cannot be opened or listed.
    // An exception thrown by the visitor ends the walk and is passed on to
    // the caller, from whichever thread it was thrown on.
    FsStatus walk(const std::string& root, const WalkVisitor& visitor);
    // The same walk spread over `threads` threads: every folder is still
    // visited before what it holds, but across folders the order is not
    // defined.
    FsStatus walkParallel(const std::string& root, int threads, const ParallelWalkVisitor& visitor);
    // The same walk below an open folder, on this thread. Paths are given as
    // `relative` (the folder's own path below some root, "" for the root)
    // joined with the path below the folder. A listing of the folder that
    // fails is reported as for any folder met by a walk: the folder is
    // visited again as unlistable.
    void walkBelow(const FolderHandle& folder, std::string relative, const WalkVisitor& visitor);

    // Creates the folder and any missing parents; an existing folder is success.
    FsStatus createDirectories(const Place& place);
    // Copies a regular file to a name that must not exist yet (see
    // `copyFileAt`).
    FsStatus copyFile(const Place& from, const Place& to, const CopyWatch& watch = {});
    // Copies a file to `to` the safe way: into `temporaryName` in the folder
    // of `to` (made with its parents when missing), then renamed to `to` in
    // one step, so `to` is always the old file or the whole new one. With
    // `replaceExisting` off, an item that stands at `to` is left alone and
    // the copy fails with "File exists"; the copy is then made without a
    // temporary name where the file system can (see `copyFileWholeAt`).
    // On failure the temporary copy is gone and `to` untouched.
    FsStatus copyIntoPlace(const Place& from, const Place& to, const std::string& temporaryName, bool replaceExisting,
                           const CopyWatch& watch = {});
    // The same between two folders already open: `fromName` in `fromFolder`
    // is copied to `temporaryName` in `toFolder` and renamed to `toName`.
    FsStatus copyIntoPlaceAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                             const std::string& toName, const std::string& temporaryName, bool replaceExisting,
                             const CopyWatch& watch = {});
    // Opens the folder `relative` below `base` (see `openFolderBeneath`),
    // making it and its missing parents first. Never follows a link on the
    // way.
    FsStatus openOrMakeFolderBeneath(const FolderHandle& base, std::string_view relative, FolderHandle& folder);
    // Puts `from` in place of `to` in one step (a rename over it). A link or
    // special file standing at `to` is left alone: "File exists".
    FsStatus replace(const Place& from, const Place& to);
    // Renames; fails when something already exists at `to`.
    FsStatus move(const Place& from, const Place& to);
    // Moves the item to the Trash of its volume.
    FsStatus trash(const Place& place);
    // Deletes the item at once, a folder with all it holds. Links are
    // removed, never followed.
    FsStatus removeTree(const Place& place);
    // The same for the item `name` in an open folder.
    FsStatus removeTreeAt(const FolderHandle& folder, const std::string& name);

    // The kind of file system that holds the folder at the absolute `path`
    // (links followed): from statfs's type, and for a FUSE mount from the
    // mount table's line for the folder's device, or failing that from the
    // boot sector of the device it mounts. A kind that cannot be told is
    // `other`; fails only when the folder cannot be looked at.
    FsStatus fileSystemKind(const std::string& path, FileSystemKind& kind);

    std::optional<timespec> modificationTime(const Place& place);
    FsStatus setModificationTime(const Place& place, timespec time);

private:
    // Opens the folder `place` names below its folder, making it and its
    // missing parents first.
    FsStatus openOrMakeFolder(const Place& place, FolderHandle& folder);
    FsStatus renameBetween(const Place& from, const Place& to, RenameMode mode);
    // Removes what `folder` holds, on the device `device` alone: a folder
    // inside it that is another drive mounted there is left as it is.
    FsStatus removeContents(const FolderHandle& folder, std::uint64_t device);
};

}  // namespace kolvar
