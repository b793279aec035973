#pragma once

#include <algorithm>
#include <cstdint>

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
    // Whether a copy can be given the set-user-id and set-group-id bits its
    // source has: only a run as root, which gives the copy its source's
    // owner and group. Anyone else's copy is their own, and keeps no such
    // bit of another owner's file.
    bool setIdBits = false;

    // Whether `target`'s permission bits differ from `source`'s in a way a
    // run can mend. A set-id bit the source has and the copy lacks, where
    // the run may not hand it on, is no difference: planned, it would never
    // be carried, and the pair would never be even. One the copy has and the
    // source lacks always is: it is taken away.
    bool permissionsDiffer(std::uint16_t source, std::uint16_t target) const
    {
        constexpr std::uint16_t setIds = 06000;
        const std::uint16_t unmendable = setIdBits ? 0 : static_cast<std::uint16_t>(source & ~target & setIds);
        return ((source ^ target) & ~unmendable) != 0;
    }

    // The tolerance for comparing an item with its baseline entry.
    TimeTolerance baselineTolerance() const { return std::max(timeTolerance, baselinePrecision); }

    friend bool operator==(const Comparison&, const Comparison&) = default;
};

}  // namespace kolvar
