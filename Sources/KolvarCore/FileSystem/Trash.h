#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "FileSystem/FileSystem.h"

namespace kolvar {

// Moves items to the Trash as the freedesktop.org Trash specification lays
// it out, reaching each item through the folder handle it is given and never
// by its path: a folder swapped for a link after the handle was opened sends
// nothing from elsewhere to the Trash.
//
// An item on the device of the home Trash ($XDG_DATA_HOME/Trash, by default
// ~/.local/share/Trash) goes there. An item on another volume goes to that
// volume's $topdir/.Trash/$uid, when $topdir/.Trash is a folder (not a link)
// with the sticky bit, or else to $topdir/.Trash-$uid, made open to the user
// alone when missing. The entry's description is written first, as
// info/NAME.trashinfo (made anew, never over another), then the item is
// renamed into files/NAME in one step; a name taken already gets a number
// ("a.txt.2"). A volume held in memory (tmpfs, ramfs) has no Trash. Where
// no Trash can be used the item is left alone and the call fails.
//
// Composed from FileSystem's primitives only, so that a fault-injecting file
// system reaches every step. Keeps no state: any thread may use its own.
class Trash {
public:
    explicit Trash(FileSystem& fileSystem) : fileSystem_(fileSystem) {}

    // Moves the item `name` in `folder` to the Trash.
    FsStatus put(const FolderHandle& folder, const std::string& name);

    // The text of a .trashinfo file: `path` percent-encoded byte by byte as
    // a URI's path is (letters, digits, "/" and "-._~!$&'()*+,;=:@" kept as
    // they are), and the deletion date as local "YYYY-MM-DDThh:mm:ss".
    static std::string infoText(std::string_view path, std::string_view deletionDate);
    static std::string encodePath(std::string_view path);
    // The home Trash's path from the environment.
    static std::string homePath();

private:
    struct Can;
    FsStatus openHome(Can& can);
    FsStatus openOnVolume(const FolderHandle& folder, std::uint64_t device, Can& can);
    // Opens (making when missing) the files/ and info/ folders of the Trash
    // folder `trash`.
    FsStatus openParts(const FolderHandle& trash, Can& can);
    FsStatus putInto(const Can& can, const FolderHandle& folder, const std::string& name, const std::string& shownPath);

    FileSystem& fileSystem_;
};

}  // namespace kolvar
