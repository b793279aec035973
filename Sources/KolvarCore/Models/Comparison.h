#pragma once

#include <algorithm>

#include "Models/FileEntry.h"

namespace kolvar {

// How a plan compares the items of two folders, decided once from the file
// systems that hold them (see TimePrecision.h and KeptPermissions.h).
struct Comparison {
    // How far apart two times may be and still count as the same: no wider
    // than the coarser of the two file systems keeps them.
    TimeTolerance timeTolerance = FileEntry::timeTolerance;
    // How far the times of the two-way baseline may lie from the times they
    // were taken from: none where the baseline file holds nanoseconds, a
    // microsecond where an older one holds seconds in a double.
    TimeTolerance baselinePrecision = TimeTolerance::zero();
    // Whether permission bits that differ are a change on their own, where
    // both folders' file systems keep such bits. Elsewhere they would
    // differ after every copy and be planned again on every run.
    bool permissions = true;

    // The tolerance for comparing an item with its baseline entry.
    TimeTolerance baselineTolerance() const { return std::max(timeTolerance, baselinePrecision); }

    friend bool operator==(const Comparison&, const Comparison&) = default;
};

}  // namespace kolvar
