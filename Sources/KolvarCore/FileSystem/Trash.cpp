#include "FileSystem/Trash.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSystem/Paths.h"

namespace kolvar {

// One Trash folder, open: where its entries go, and the folder that its
// entries' paths are given relative to ("" for absolute paths).
struct Trash::Can {
    FolderHandle files;
    FolderHandle info;
    std::string topFolder;
};

namespace {

// Names taken in the Trash are tried again with a number, this many times.
constexpr int namesTried = 1000;

// statfs's types of the file systems held in memory.
constexpr std::int64_t tmpfsType = 0x01021994;
constexpr std::int64_t ramfsType = 0x858458F6;

// Makes the folder `name` open to its owner alone, unless it is there.
FsStatus makePrivate(FileSystem& fileSystem, const FolderHandle& folder, const std::string& name)
{
    FsStatus made = fileSystem.makePrivateFolderAt(folder, name);
    return made || made.code == EEXIST ? FsStatus::success() : made;
}

// Opens the folder `name` below `folder`, made open to its owner alone when
// missing. A link there is refused, and so is a folder that is not this
// user's own or that others may write into (one another user made, say, on
// a shared drive): what goes to the Trash must not become theirs to read or
// take.
FsStatus openPrivate(FileSystem& fileSystem, const FolderHandle& folder, const std::string& name, FolderHandle& opened)
{
    if (auto status = makePrivate(fileSystem, folder, name); !status) return status;
    if (auto status = fileSystem.openFolderBeneath(folder, name, FolderAccess::locate, opened); !status) return status;
    ItemInfo found;
    if (auto status = fileSystem.detailsAt(opened, "", found); !status) return status;
    if (found.owner != ::geteuid() || (found.permissions & (S_IWGRP | S_IWOTH)) != 0)
        return FsStatus::failure(EACCES, "The Trash folder " + opened.path() + " is not this user's own");
    return FsStatus::success();
}

}  // namespace

std::string Trash::encodePath(std::string_view path)
{
    constexpr std::string_view kept = "/-._~!$&'()*+,;=:@";
    constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           kept.find(c) != std::string_view::npos;
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string Trash::infoText(std::string_view path, std::string_view deletionDate)
{
    return "[Trash Info]\nPath=" + encodePath(path) + "\nDeletionDate=" + std::string(deletionDate) + "\n";
}

std::string Trash::homePath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string base = data && *data == '/' ? std::string(data) : paths::homeFolder() + "/.local/share";
    return base + "/Trash";
}

FsStatus Trash::put(const FolderHandle& folder, const std::string& name)
{
    ItemInfo item;
    if (auto status = fileSystem_.detailsAt(folder, name, item); !status) return status;
    // The path the entry is put back to: the folder's real path, with no
    // "." or ".." and no link on the way, whatever path it was opened by.
    const std::string path = paths::join(paths::resolve(folder.path()), name);

    Can home;
    ItemInfo homeInfo;
    if (openHome(home) && fileSystem_.detailsAt(home.files, "", homeInfo) && homeInfo.device == item.device) {
        // One device seen through two mounts still refuses the rename
        // between them: the volume's own Trash is tried then.
        FsStatus status = putInto(home, folder, name, path);
        if (status || status.code != EXDEV) return status;
    }

    Can volume;
    if (auto status = openOnVolume(folder, item.device, volume); !status) return status;
    const std::string top = volume.topFolder == "/" ? "" : volume.topFolder;
    const bool below = path.starts_with(top + "/");
    return putInto(volume, folder, name, below ? path.substr(top.size() + 1) : path);
}

FsStatus Trash::openHome(Can& can)
{
    const std::string trash = homePath();
    const Place place = Place::ofPath(trash);
    if (auto status = fileSystem_.createDirectories({place.folder, ""}); !status) return status;
    FolderHandle data, opened;
    if (auto status = fileSystem_.openFolder(place.folder, FolderAccess::locate, data); !status) return status;
    if (auto status = openPrivate(fileSystem_, data, place.relative, opened); !status) return status;
    return openParts(opened, can);
}

FsStatus Trash::openOnVolume(const FolderHandle& folder, std::uint64_t device, Can& can)
{
    // The volume's top folder: the highest folder on the path of `folder`
    // that is still on the item's device. The path is only read to find the
    // Trash; the item itself is reached through `folder`, and a rename into
    // a Trash on another device fails.
    // Links on the way are resolved, so that the Trash is made at the top
    // of the volume rather than in a folder a link leads to.
    std::string top = paths::resolve(folder.path());
    ItemInfo found;
    FolderHandle opened;
    if (!fileSystem_.openFolder(top, FolderAccess::locate, opened) || !fileSystem_.detailsAt(opened, "", found) ||
        found.device != device)
        return FsStatus::failure(EXDEV, "The item's folder is no longer at its path");
    while (top != "/") {
        const std::string parent(paths::parent(top).empty() ? "/" : paths::parent(top));
        FolderHandle above;
        if (!fileSystem_.openFolder(parent, FolderAccess::locate, above) || !fileSystem_.detailsAt(above, "", found) ||
            found.device != device)
            break;
        top = parent;
        opened = std::move(above);
    }
    can.topFolder = top;
    // A volume held in memory keeps no Trash: what went there would be gone
    // at the next start, unseen, as the desktop shows no Trash of such
    // volumes.
    std::int64_t type = 0;
    if (!fileSystem_.fileSystemType(top, type) || type == tmpfsType || type == ramfsType)
        return FsStatus::failure(ENOTSUP, "This drive has no Trash");
    const std::string user = std::to_string(::getuid());

    // The volume's shared Trash, set up by its administrator.
    ItemInfo shared;
    FolderHandle sharedFolder, own;
    if (fileSystem_.detailsAt(opened, ".Trash", shared) && shared.type == ItemType::directory &&
        (shared.permissions & S_ISVTX) && fileSystem_.openFolderBeneath(opened, ".Trash", FolderAccess::locate, sharedFolder) &&
        openPrivate(fileSystem_, sharedFolder, user, own) && openParts(own, can))
        return FsStatus::success();

    // The user's own Trash on the volume.
    FolderHandle mine;
    if (auto status = openPrivate(fileSystem_, opened, ".Trash-" + user, mine); !status) return status;
    return openParts(mine, can);
}

FsStatus Trash::openParts(const FolderHandle& trash, Can& can)
{
    if (auto status = openPrivate(fileSystem_, trash, "files", can.files); !status) return status;
    return openPrivate(fileSystem_, trash, "info", can.info);
}

FsStatus Trash::putInto(const Can& can, const FolderHandle& folder, const std::string& name, const std::string& shownPath)
{
    const std::string text = infoText(shownPath, localTimeText("%Y-%m-%dT%H:%M:%S"));
    for (int number = 1; number <= namesTried; ++number) {
        const std::string entry = number == 1 ? name : name + "." + std::to_string(number);
        const std::string infoName = entry + ".trashinfo";
        FsStatus described = fileSystem_.createFileAt(can.info, infoName, text);
        if (!described && described.code == EEXIST) continue;
        if (!described) return described;
        FsStatus moved = fileSystem_.renameAt(folder, name, can.files, entry, RenameMode::keepExisting);
        if (moved) return moved;
        fileSystem_.removeAt(can.info, infoName, false);
        if (moved.code != EEXIST) return moved;
    }
    return FsStatus::fromErrno(EEXIST);
}

}  // namespace kolvar
