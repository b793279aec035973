#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "FileSystem/Descriptor.h"

namespace kolvar {

// What a folder is opened for: `locate` reaches the items in it (enough to
// read their details, copy, rename and remove them), `list` also reads its
// listing and needs read permission on it.
enum class FolderAccess { locate, list };

// Which folder a handle holds, as the file system numbers it; for a handle
// opened by path, to tell whether the path still leads to it.
struct FolderInode {
    dev_t device = 0;
    ino_t inode = 0;

    friend bool operator==(const FolderInode&, const FolderInode&) = default;
};

// An open folder: the items in it are reached by name through the handle, so
// nothing that happens to the path above it (a rename, a link put in place of
// a parent) can redirect an operation. A handle stays valid as long as it is
// kept, so a run may open a folder once and use it for many operations.
// Move-only; the folder is closed when the handle goes. A handle may be used
// by several threads at once: its operations never change it.
class FolderHandle {
public:
    FolderHandle() = default;
    FolderHandle(Descriptor descriptor, std::string path, FolderAccess access,
                 std::optional<FolderInode> identity = std::nullopt)
        : descriptor_(std::move(descriptor)), path_(std::move(path)), access_(access), identity_(identity)
    {
    }

    bool isOpen() const { return descriptor_.valid(); }
    // The descriptor, for the file system that opened the handle.
    int descriptor() const { return descriptor_.get(); }
    // The folder's path as it was opened, for messages and fault rules; the
    // handle itself never resolves it again.
    const std::string& path() const { return path_; }
    FolderAccess access() const { return access_; }
    // The path of the item `name` in this folder.
    std::string pathOf(std::string_view name) const;
    // Which folder it holds, when the file system noted it on opening.
    const std::optional<FolderInode>& identity() const { return identity_; }

    // Called by the handle's owner before anyone else can reach it: the
    // folder is to be listed once, by the owner alone, so its listing may be
    // read through the handle itself rather than a descriptor of its own.
    void listOnlyOnce() { listedOnlyOnce_ = true; }
    bool isListedOnlyOnce() const { return listedOnlyOnce_; }

private:
    Descriptor descriptor_;
    std::string path_;
    FolderAccess access_ = FolderAccess::locate;
    std::optional<FolderInode> identity_;
    bool listedOnlyOnce_ = false;
};

}  // namespace kolvar
