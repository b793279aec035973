/*
 * Identifies a folder by its statx device, inode and birth time, and compares a watch's folders
 * with what the paths hold now. A failed lookup or a path that is not a directory counts as no
 * folder.
 */
#include "FolderPresence.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace kolvar {

std::optional<FolderIdentity> folderIdentity(const std::string& path)
{
    struct statx status {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_INO | STATX_BTIME, &status) != 0 ||
        !S_ISDIR(status.stx_mode))
        return std::nullopt;
    FolderIdentity identity;
    // The major number goes in the high 32 bits and the minor in the low 32 bits.
    identity.device = (static_cast<std::uint64_t>(status.stx_dev_major) << 32) | status.stx_dev_minor;
    identity.inode = status.stx_ino;
    // File systems without a birth time leave it 0; the inode must do.
    if (status.stx_mask & STATX_BTIME)
        identity.birth = static_cast<std::int64_t>(status.stx_btime.tv_sec) * 1'000'000'000 + status.stx_btime.tv_nsec;
    return identity;
}

FolderPresence folderPresence(const std::vector<std::optional<FolderIdentity>>& watched,
                              const std::vector<std::optional<FolderIdentity>>& current)
{
    for (const auto& folder : current) {
        // A single missing folder makes the result away, even when another folder has changed.
        if (!folder) return FolderPresence::away;
    }
    // Compared entry by entry; unknown birth times are 0 on both sides and so compare equal.
    return watched == current ? FolderPresence::watched : FolderPresence::returned;
}

}  // namespace kolvar
