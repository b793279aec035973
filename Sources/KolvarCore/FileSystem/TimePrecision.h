#pragma once

#include <cstdint>

#include "Models/FileEntry.h"

namespace kolvar {

// How far apart two modification times may be and still count as the same
// time. File systems that keep times to the nanosecond get a microsecond,
// which absorbs the rounding of times held as seconds in a double; those
// that keep coarse times (FAT keeps two seconds) or whose precision is not
// known get two seconds.
inline constexpr double fineTimeTolerance = 1e-6;
inline constexpr double coarseTimeTolerance = FileEntry::timeTolerance;

// The tolerance for a file system of the given type, the `f_type` that
// statfs reports. Only the types known to keep sub-second times get the fine
// tolerance; every other type, FAT, exFAT, network and FUSE file systems
// among them, gets the coarse one.
double timeToleranceForType(std::int64_t fileSystemType);

// The tolerance for comparing items of two folders: the coarse one when
// either folder's file system keeps coarse times.
double timeToleranceForTypes(std::int64_t leftType, std::int64_t rightType);

}  // namespace kolvar
