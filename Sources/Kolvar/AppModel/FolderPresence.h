#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kolvar {

// Which folder a path names: its device, inode and birth time (where the
// file system keeps one; an inode number can be given again at once). A
// folder removed and made again under the same path is another folder,
// which a watch on the old one never sees.
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // Nanoseconds since 1970; 0 where unknown.
    std::int64_t birth = 0;

    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

// The folder at `path` now; none when no folder is there. Reads the path's
// status only.
std::optional<FolderIdentity> folderIdentity(const std::string& path);

// How a watch's folders stand against what they were when watched.
enum class FolderPresence {
    // Every folder is the one watched.
    watched,
    // Some folder is missing: nothing there can be watched.
    away,
    // Every folder is there, but one is not the one watched (it came back,
    // or was made again): the watch must be made again.
    returned,
};

// `watched` and `current` list the same paths in the same order; an entry is
// none where no folder was or is.
FolderPresence folderPresence(const std::vector<std::optional<FolderIdentity>>& watched,
                              const std::vector<std::optional<FolderIdentity>>& current);

}  // namespace kolvar
