#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "Models/FileTime.h"

namespace kolvar {

// One scanned item. A directory has size 0; an item whose values could not be
// read is a file of size 0 modified at the unknown time. Kept small: a pair
// holds one per item on each side, millions of them for a large pair.
struct FileEntry {
    std::int64_t size = 0;
    FileTime modified = unknownFileTime;
    bool isDirectory = false;
    // Its permission bits with the set-id and sticky bits (st_mode & 07777),
    // where a scan read them; 0 in entries that do not carry them (a
    // two-way baseline's).
    std::uint16_t permissions = 0;

    // Times closer than this (inclusive) count as the same time on a file
    // system that keeps coarse times; the engine picks a finer tolerance for
    // folders whose file systems keep finer ones (see TimePrecision.h).
    static constexpr TimeTolerance timeTolerance = std::chrono::seconds(2);

    // The one test of sameness of content behind every sync decision: two
    // directories always match, a directory never matches a file, and two
    // files match when their sizes are equal and their times at most
    // `tolerance` apart. Permission bits play no part (see OneWay.h).
    bool matches(const FileEntry& other, TimeTolerance tolerance = timeTolerance) const;

    // Exact over all fields; used to compare plans, never to decide a sync.
    friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

// A tree maps relative paths ("Docs/report.txt": components joined by "/",
// no leading or trailing "/", compared as exact bytes) to their entries.
using Tree = std::unordered_map<std::string, FileEntry>;

// What a scanned tree holds in all, for screens that show it without the
// tree at hand.
struct TreeTotals {
    // Entries, files and folders alike.
    std::size_t items = 0;
    std::int64_t files = 0;
    std::int64_t bytes = 0;

    static TreeTotals of(const Tree& tree);
    // Counts `entry` in, or with `sign` -1 out again.
    void count(const FileEntry& entry, int sign = 1);

    friend bool operator==(const TreeTotals&, const TreeTotals&) = default;
};

}  // namespace kolvar
