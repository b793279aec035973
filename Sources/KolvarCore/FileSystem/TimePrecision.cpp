#include "FileSystem/TimePrecision.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kolvar {

namespace {

// The file systems known by their statfs magic numbers (linux/magic.h; ZFS,
// NTFS and exFAT from their drivers) and what they keep. FUSE ("fuseblk"
// too) and network file systems are left out on purpose: what they keep
// depends on what lies behind them.
struct KnownType {
    std::int64_t magic;
    TimeTolerance tolerance;
    const char* name;
};

constexpr std::array knownTypes{
    KnownType{0xEF53, fineTimeTolerance, "ext2/ext3/ext4"},
    KnownType{0x58465342, fineTimeTolerance, "XFS"},
    KnownType{0x9123683E, fineTimeTolerance, "Btrfs"},
    KnownType{0x01021994, fineTimeTolerance, "tmpfs"},
    KnownType{0xF2F52010, fineTimeTolerance, "F2FS"},
    KnownType{0x2FC12FC1, fineTimeTolerance, "ZFS"},
    KnownType{0x7366746E, ntfsTimeTolerance, "NTFS (ntfs3)"},
    KnownType{0x5346544E, ntfsTimeTolerance, "NTFS (ntfs)"},
    KnownType{0x2011BAB0, exfatTimeTolerance, "exFAT"},
    KnownType{0x4D44, coarseTimeTolerance, "FAT"},
};

// What a FUSE file system keeps, by the kind its mount or its device tells
// (see FileSystem::fileSystemKind): an unknown one is taken to keep 2 s.
TimeTolerance toleranceForFuse(FileSystemKind kind)
{
    switch (kind) {
    case FileSystemKind::ntfs: return ntfsTimeTolerance;
    case FileSystemKind::exfat: return fuseExfatTimeTolerance;
    case FileSystemKind::fat:
    case FileSystemKind::other: break;
    }
    return coarseTimeTolerance;
}

}  // namespace

TimeTolerance timeToleranceForType(std::int64_t fileSystemType, FileSystemKind fuseKind)
{
    // statfs reports f_type as a signed word on some architectures: compare
    // the low 32 bits, where every magic number lives.
    const std::int64_t magic = fileSystemType & 0xFFFFFFFF;
    if (magic == fuseType) return toleranceForFuse(fuseKind);
    for (const KnownType& type : knownTypes)
        if (type.magic == magic) return type.tolerance;
    return coarseTimeTolerance;
}

TimeTolerance timeToleranceForTypes(std::int64_t leftType, std::int64_t rightType, FileSystemKind leftFuseKind,
                                    FileSystemKind rightFuseKind)
{
    return std::max(timeToleranceForType(leftType, leftFuseKind), timeToleranceForType(rightType, rightFuseKind));
}

}  // namespace kolvar
