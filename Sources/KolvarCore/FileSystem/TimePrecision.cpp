#include "FileSystem/TimePrecision.h"

#include <algorithm>
#include <array>

namespace kolvar {

namespace {

// The file systems that keep modification times finer than a second, by
// their statfs magic numbers (linux/magic.h; ZFS and NTFS from their
// drivers). FUSE ("fuseblk" too) and network file systems are left out on
// purpose: what they keep depends on what lies behind them.
struct FineType {
    std::int64_t magic;
    const char* name;
};

constexpr std::array fineTypes{
    FineType{0xEF53, "ext2/ext3/ext4"},
    FineType{0x58465342, "XFS"},
    FineType{0x9123683E, "Btrfs"},
    FineType{0x01021994, "tmpfs"},
    FineType{0xF2F52010, "F2FS"},
    FineType{0x2FC12FC1, "ZFS"},
    FineType{0x5346544E, "NTFS (ntfs3)"},
};

}  // namespace

double timeToleranceForType(std::int64_t fileSystemType)
{
    // statfs reports f_type as a signed word on some architectures: compare
    // the low 32 bits, where every magic number lives.
    const std::int64_t magic = fileSystemType & 0xFFFFFFFF;
    const bool fine = std::any_of(fineTypes.begin(), fineTypes.end(), [&](const FineType& type) { return type.magic == magic; });
    return fine ? fineTimeTolerance : coarseTimeTolerance;
}

double timeToleranceForTypes(std::int64_t leftType, std::int64_t rightType)
{
    return std::max(timeToleranceForType(leftType), timeToleranceForType(rightType));
}

}  // namespace kolvar
