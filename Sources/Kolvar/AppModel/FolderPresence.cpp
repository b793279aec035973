#include "FolderPresence.h"

#include <sys/stat.h>

namespace kolvar {

std::optional<FolderIdentity> folderIdentity(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    return FolderIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

FolderPresence folderPresence(const std::vector<std::optional<FolderIdentity>>& watched,
                              const std::vector<std::optional<FolderIdentity>>& current)
{
    for (const auto& folder : current) {
        if (!folder) return FolderPresence::away;
    }
    return watched == current ? FolderPresence::watched : FolderPresence::returned;
}

}  // namespace kolvar
