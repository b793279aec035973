/*
 * Each Place operation reduces its Place to an open parent folder and a name through openParent,
 * then calls the primitive that works on that handle and name. Folders below a pair's folder may
 * be made on the way, but the pair's folder is only made by createDirectories. Optional primitives
 * default to EOPNOTSUPP, which copyIntoPlaceAt treats as "not offered" and falls back from. Copies
 * are made under a temporary name and renamed into place. Tree removal works file-first and never
 * crosses onto another device.
 */
#include "FileSystem/FileSystem.h"

#include <cerrno>

#include "FileSystem/Paths.h"
#include "FileSystem/Trash.h"

// The operations on Places, composed from the primitives. Each opens the
// folders it needs from the Place's folder down, never through a link, and
// then acts on one name in the folder reached.

namespace kolvar {

// The standardized path splits into its parent, taken as "/" when empty, and its last component;
// "/" alone has no parent and is kept whole with an empty relative part.
Place Place::ofPath(std::string_view absolutePath)
{
    std::string standard = paths::standardize(absolutePath);
    if (standard == "/") return {"/", ""};
    return {std::string(paths::parent(standard).empty() ? "/" : paths::parent(standard)),
            std::string(paths::lastComponent(standard))};
}

std::string Place::fullPath() const { return paths::join(folder, relative); }

// Any failure to open it as a folder, whether missing, not a folder or not reachable, gives false.
bool FileSystem::isDirectory(const std::string& path)
{
    FolderHandle folder;
    return openFolder(path, FolderAccess::locate, folder).ok();
}

// Gives an open handle on the folder that holds the Place's last item, and that item's name.
FsStatus FileSystem::openParent(const Place& place, FolderHandle& parent, std::string& name)
{
    if (place.relative.empty()) {
        // The folder itself: reached from its own parent.
        const Place outer = Place::ofPath(place.folder);
        // "/" has no parent to reach it from, so it cannot be named this way.
        if (outer.relative.empty()) return FsStatus::fromErrno(EINVAL);
        return openParent(outer, parent, name);
    }
    // A relative part that is not plain is refused before anything is opened.
    if (!paths::isPlainRelative(place.relative)) return FsStatus::fromErrno(EINVAL);
    FolderHandle root;
    if (auto status = openFolder(place.folder, FolderAccess::locate, root); !status) return status;
    const std::string_view folder = paths::parent(place.relative);
    name.assign(paths::lastComponent(place.relative));
    // A one-component relative part sits directly in the Place's folder, which is then the parent
    // itself.
    if (folder.empty()) {
        parent = std::move(root);
        return FsStatus::success();
    }
    return openFolderBeneath(root, folder, FolderAccess::locate, parent);
}

FsStatus FileSystem::details(const Place& place, ItemInfo& info)
{
    FolderHandle parent;
    std::string name;
    if (auto status = openParent(place, parent, name); !status) return status;
    return detailsAt(parent, name, info);
}

std::optional<ItemInfo> FileSystem::info(const Place& place)
{
    ItemInfo found;
    // The status is dropped; callers learn only that no details were had.
    if (!details(place, found)) return std::nullopt;
    return found;
}

std::optional<timespec> FileSystem::modificationTime(const Place& place)
{
    const auto details = info(place);
    if (!details) return std::nullopt;
    return details->modifiedTime;
}

FsStatus FileSystem::setModificationTime(const Place& place, timespec time)
{
    FolderHandle parent;
    std::string name;
    if (auto status = openParent(place, parent, name); !status) return status;
    return setModificationTimeAt(parent, name, time);
}

// With an empty relative part, the pair's folder and any missing parents are made by recursing up
// the path until a folder exists; otherwise only folders below the Place's folder are made.
FsStatus FileSystem::createDirectories(const Place& place)
{
    if (place.relative.empty()) {
        // The folder itself, with its parents, links followed.
        const std::string path = paths::standardize(place.folder);
        if (isDirectory(path)) return FsStatus::success();
        const std::string parentPath(paths::parent(path).empty() ? "/" : paths::parent(path));
        if (auto status = createDirectories(Place{parentPath, {}}); !status) return status;
        FolderHandle parent;
        if (auto status = openFolder(parentPath, FolderAccess::locate, parent); !status) return status;
        FsStatus made = makeFolderAt(parent, std::string(paths::lastComponent(path)));
        // EEXIST counts as success only when a folder now stands there, as when another maker got
        // there first; a file at that name stays an error.
        return made || (made.code == EEXIST && isDirectory(path)) ? FsStatus::success() : made;
    }
    FolderHandle folder;
    return openOrMakeFolder(place, folder);
}

// The Place's folder must already exist; only the folders beneath it are made.
FsStatus FileSystem::openOrMakeFolder(const Place& place, FolderHandle& folder)
{
    if (!paths::isPlainRelative(place.relative)) return FsStatus::fromErrno(EINVAL);
    FolderHandle root;
    if (auto status = openFolder(place.folder, FolderAccess::locate, root); !status) return status;
    return openOrMakeFolderBeneath(root, place.relative, folder);
}

FsStatus FileSystem::openOrMakeFolderBeneath(const FolderHandle& base, std::string_view relative, FolderHandle& folder)
{
    if (!paths::isPlainRelative(relative)) return FsStatus::fromErrno(EINVAL);
    // Usually all but the last folder are there already: one look at the
    // parent, then the last one is made (or found made).
    const FolderHandle* current = &base;
    FolderHandle reached;
    const std::string_view parent = paths::parent(relative);
    std::string_view rest = relative;
    // Fast path: if everything above the last component opens, only the last is left to make. For
    // "a/b/c" with "a/b" present that is one open, then "c" made and opened; if "a/b" is missing
    // the loop starts again from `base` with "a".
    if (!parent.empty() && openFolderBeneath(base, parent, FolderAccess::locate, reached)) {
        current = &reached;
        rest = paths::lastComponent(relative);
    }
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string component(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        // EEXIST is let through, and the open that follows fails if the existing item is not a
        // folder.
        if (FsStatus made = makeFolderAt(*current, component); !made && made.code != EEXIST) return made;
        FolderHandle next;
        if (auto status = openFolderBeneath(*current, component, FolderAccess::locate, next); !status) return status;
        reached = std::move(next);
        current = &reached;
    }
    folder = std::move(reached);
    return FsStatus::success();
}

FsStatus FileSystem::copyFile(const Place& from, const Place& to, const CopyWatch& watch)
{
    FolderHandle fromParent, toParent;
    std::string fromName, toName;
    if (auto status = openParent(from, fromParent, fromName); !status) return status;
    if (auto status = openParent(to, toParent, toName); !status) return status;
    return copyFileAt(fromParent, fromName, toParent, toName, watch);
}

// The destination's relative part is checked first because it is split by hand below rather than
// through openParent.
FsStatus FileSystem::copyIntoPlace(const Place& from, const Place& to, const std::string& temporaryName, bool replaceExisting,
                                   const CopyWatch& watch)
{
    if (!paths::isPlainRelative(to.relative)) return FsStatus::fromErrno(EINVAL);
    FolderHandle fromParent, toParent;
    std::string fromName, toName;
    if (auto status = openParent(from, fromParent, fromName); !status) return status;
    // A missing folder below the pair's folder is made; the pair's folder
    // itself never is (its absence means a drive or share is gone).
    const std::string folder(paths::parent(to.relative));
    // Straight in the pair's folder: nothing to make, so the parent is opened as it stands.
    if (folder.empty()) {
        if (auto status = openParent(to, toParent, toName); !status) return status;
    } else {
        if (auto status = openOrMakeFolder({to.folder, folder}, toParent); !status) return status;
        toName.assign(paths::lastComponent(to.relative));
    }
    return copyIntoPlaceAt(fromParent, fromName, toParent, toName, temporaryName, replaceExisting, watch);
}

// The base offers no comparison, copy of a whole file, carrying of folder details or permissions,
// or reading of a file's start: each reports EOPNOTSUPP.
FsStatus FileSystem::compareFilesAt(const FolderHandle&, const std::string&, const FolderHandle&, const std::string&, bool&)
{
    return FsStatus::fromErrno(EOPNOTSUPP);
}

FsStatus FileSystem::copyFileWholeAt(const FolderHandle&, const std::string&, const FolderHandle&, const std::string&,
                                     const CopyWatch&)
{
    return FsStatus::fromErrno(EOPNOTSUPP);
}

FsStatus FileSystem::carryFolderDetails(const FolderHandle&, const FolderHandle&, FolderDetails, const UnkeptHandler&)
{
    return FsStatus::fromErrno(EOPNOTSUPP);
}

FsStatus FileSystem::carryPermissionsAt(const FolderHandle&, const std::string&, const FolderHandle&, const std::string&)
{
    return FsStatus::fromErrno(EOPNOTSUPP);
}

FsStatus FileSystem::readStart(const std::string&, std::size_t, std::string&) { return FsStatus::fromErrno(EOPNOTSUPP); }

FsStatus FileSystem::copyIntoPlaceAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                                     const std::string& toName, const std::string& temporaryName, bool replaceExisting,
                                     const CopyWatch& watch)
{
    // Without replacing, a whole-file copy straight to the final name is tried first; any answer
    // but EOPNOTSUPP, success or failure, is the result.
    if (!replaceExisting) {
        FsStatus status = copyFileWholeAt(fromFolder, fromName, toFolder, toName, watch);
        if (status.code != EOPNOTSUPP) return status;
    }
    // The hook hears the temporary name before anything is written under it.
    if (watch.beforeTemporary) watch.beforeTemporary(temporaryName);
    if (auto status = copyFileAt(fromFolder, fromName, toFolder, temporaryName, watch); !status) return status;
    // keepExisting keeps an item that appeared at the final name during the copy from being
    // overwritten.
    const RenameMode mode = replaceExisting ? RenameMode::replaceFile : RenameMode::keepExisting;
    // beforeReplace is asked only when replacing, and its failure stops the rename.
    FsStatus status = replaceExisting && watch.beforeReplace ? watch.beforeReplace() : FsStatus::success();
    if (status) status = renameAt(toFolder, temporaryName, toFolder, toName, mode);
    // After the temporary was written, a failed hook or rename removes it, so no copy is left
    // under that name.
    if (!status) removeAt(toFolder, temporaryName, false);
    return status;
}

FsStatus FileSystem::renameBetween(const Place& from, const Place& to, RenameMode mode)
{
    FolderHandle fromParent, toParent;
    std::string fromName, toName;
    if (auto status = openParent(from, fromParent, fromName); !status) return status;
    // Within one folder (as for a copy put in place beside its temporary
    // name) the folder is opened once.
    const bool sameFolder = from.folder == to.folder && !from.relative.empty() && !to.relative.empty() &&
                            paths::parent(from.relative) == paths::parent(to.relative);
    if (sameFolder) {
        toName.assign(paths::lastComponent(to.relative));
        // The destination name was not checked by openParent, so it is checked here.
        if (!paths::isPlainRelative(toName)) return FsStatus::fromErrno(EINVAL);
        return renameAt(fromParent, fromName, fromParent, toName, mode);
    }
    if (auto status = openParent(to, toParent, toName); !status) return status;
    return renameAt(fromParent, fromName, toParent, toName, mode);
}

// replace overwrites a file at the destination; move refuses to take an existing name.
FsStatus FileSystem::replace(const Place& from, const Place& to) { return renameBetween(from, to, RenameMode::replaceFile); }

FsStatus FileSystem::move(const Place& from, const Place& to) { return renameBetween(from, to, RenameMode::keepExisting); }

FsStatus FileSystem::trash(const Place& place)
{
    FolderHandle parent;
    std::string name;
    if (auto status = openParent(place, parent, name); !status) return status;
    return trashAt(parent, name);
}

// A Trash is built on this file system for each call.
FsStatus FileSystem::trashAt(const FolderHandle& folder, const std::string& name) { return Trash(*this).put(folder, name); }

FsStatus FileSystem::removeTree(const Place& place)
{
    FolderHandle parent;
    std::string name;
    if (auto status = openParent(place, parent, name); !status) return status;
    return removeTreeAt(parent, name);
}

namespace {

// EXDEV with the mounted folder's path in the message, so the failure names where deletion
// stopped.
FsStatus anotherDrive(const FolderHandle& folder)
{
    return FsStatus::failure(EXDEV, folder.path() + " is another drive mounted there; it is left as it is");
}

}  // namespace

FsStatus FileSystem::removeTreeAt(const FolderHandle& parent, const std::string& name)
{
    // Most items are files: try that first, and learn it is a folder from the
    // refusal.
    FsStatus removed = removeAt(parent, name, false);
    // EISDIR and EPERM are the refusals an unlink gives for a folder; any other failure is
    // returned as is.
    if (removed || (removed.code != EISDIR && removed.code != EPERM)) return removed;
    FolderHandle folder;
    if (auto status = openFolderBeneath(parent, name, FolderAccess::list, folder); !status) return status;
    // A deletion never reaches into another drive mounted inside the tree.
    ItemInfo above, top;
    // "" asks for the details of the handle's own folder; the two devices are compared.
    if (auto status = detailsAt(parent, "", above); !status) return status;
    if (auto status = detailsAt(folder, "", top); !status) return status;
    // A folder on another device than its parent is a mount point: nothing in it is removed.
    if (top.device != above.device) return anotherDrive(folder);
    // The tree's device is passed down, so each level is checked against the top of the tree.
    if (auto status = removeContents(folder, top.device); !status) return status;
    // The folder is removed only after its contents went; a failure in them returns before this.
    return removeAt(parent, name, true);
}

// Removes everything in `folder`, going on past failures; gives the first.
FsStatus FileSystem::removeContents(const FolderHandle& folder, std::uint64_t device)
{
    FsStatus result;
    // Only the first failure is kept; later ones do not replace it.
    const auto note = [&result](FsStatus status) {
        if (result && !status) result = std::move(status);
    };
    // A failure of the listing itself is noted like any other.
    note(list(folder, [&](const ListedEntry& entry) {
        const std::string name(entry.name);
        FsStatus removed = removeAt(folder, name, false);
        // Same file-first test as removeTreeAt: only EISDIR or EPERM lead into the folder.
        if (removed || (removed.code != EISDIR && removed.code != EPERM)) {
            note(std::move(removed));
            // Returning true keeps the listing going past this entry whatever happened to it.
            return true;
        }
        FolderHandle child;
        if (auto status = openFolderBeneath(folder, name, FolderAccess::list, child); !status) {
            note(std::move(status));
            return true;
        }
        ItemInfo childInfo;
        if (auto status = detailsAt(child, "", childInfo); !status) {
            note(std::move(status));
            return true;
        }
        // Compared with the tree's device, not the parent's.
        if (childInfo.device != device) {
            note(anotherDrive(child));
            return true;
        }
        // A child whose contents could not all be removed is left in place; the listing moves on.
        if (auto status = removeContents(child, device); !status) {
            note(std::move(status));
            return true;
        }
        // Emptied, the child folder is removed as a folder.
        note(removeAt(folder, name, true));
        return true;
    }));
    return result;
}

}  // namespace kolvar
