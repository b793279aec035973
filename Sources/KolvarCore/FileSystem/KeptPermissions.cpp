#include "FileSystem/KeptPermissions.h"

#include <algorithm>
#include <array>

namespace kolvar {

bool keepsPermissions(std::int64_t fileSystemType)
{
    constexpr std::array<std::int64_t, 8> keeping{
        0xEF53,      // ext2/ext3/ext4
        0x58465342,  // XFS
        0x9123683E,  // Btrfs
        0x01021994,  // tmpfs
        0xF2F52010,  // F2FS
        0x2FC12FC1,  // ZFS
        0x794C7630,  // overlayfs
        0x6969,      // NFS
    };
    // As for times: the low 32 bits hold the magic number.
    const std::int64_t magic = fileSystemType & 0xFFFFFFFF;
    return std::find(keeping.begin(), keeping.end(), magic) != keeping.end();
}

}  // namespace kolvar
