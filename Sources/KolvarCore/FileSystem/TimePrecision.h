#pragma once

#include <cstdint>
#include <string_view>

#include "FileSystem/FileSystemKind.h"
#include "Models/FileEntry.h"

namespace kolvar {

// How far apart two modification times may be and still count as the same
// time: the precision of the coarser file system of the two that hold them.
// Both keep nanoseconds: none, the times are compared exactly (a copy's time
// is set to the nanosecond). NTFS keeps 100 ns, exFAT 10 ms, FAT 2 s; a file
// system that does not say what it keeps (a FUSE one not known by its mount
// type, a network one) is taken to keep 2 s, since a finer tolerance there
// would copy unchanged files again on every run. The FUSE exFAT driver
// (exfat-fuse) reads and writes whole seconds only, though the drive could
// hold 10 ms: a copy's time there reads back up to a second early.
inline constexpr TimeTolerance fineTimeTolerance = TimeTolerance::zero();
inline constexpr TimeTolerance ntfsTimeTolerance = std::chrono::nanoseconds(100);
inline constexpr TimeTolerance exfatTimeTolerance = std::chrono::milliseconds(10);
inline constexpr TimeTolerance fuseExfatTimeTolerance = std::chrono::seconds(1);
inline constexpr TimeTolerance coarseTimeTolerance = FileEntry::timeTolerance;

// The statfs `f_type` of FUSE file systems, "fuseblk" ones too: what they
// keep is told by the kind their mount or device names alone.
inline constexpr std::int64_t fuseType = 0x65735546;

// The tolerance for a file system of the given type, the `f_type` that statfs
// reports, and for a FUSE one the kind FileSystem::fileSystemKind tells.
TimeTolerance timeToleranceForType(std::int64_t fileSystemType, FileSystemKind fuseKind = FileSystemKind::other);

// The tolerance for comparing items of two folders, each given as for
// timeToleranceForType: the wider of the two.
TimeTolerance timeToleranceForTypes(std::int64_t leftType, std::int64_t rightType,
                                    FileSystemKind leftFuseKind = FileSystemKind::other,
                                    FileSystemKind rightFuseKind = FileSystemKind::other);

}  // namespace kolvar
