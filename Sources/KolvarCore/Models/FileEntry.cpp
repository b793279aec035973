#include "Models/FileEntry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kolvar {

// A pair holds an entry per item on each side: growing it grows every tree.
static_assert(sizeof(FileEntry) <= 24, "a FileEntry is kept to three words");

bool FileEntry::matches(const FileEntry& other, TimeTolerance tolerance) const
{
    if (isDirectory || other.isDirectory) return isDirectory && other.isDirectory;
    if (size != other.size) return false;
    // The distance between the two times, taken without a sign: that of two
    // times at opposite ends of their span fits no signed count.
    const auto later = static_cast<std::uint64_t>(nanosecondsOf(std::max(modified, other.modified)));
    const auto earlier = static_cast<std::uint64_t>(nanosecondsOf(std::min(modified, other.modified)));
    return later - earlier <= static_cast<std::uint64_t>(std::max(tolerance.count(), std::int64_t{0}));
}

TreeTotals TreeTotals::of(const Tree& tree)
{
    TreeTotals totals;
    for (const auto& item : tree) totals.count(item.second);
    return totals;
}

void TreeTotals::count(const FileEntry& entry, int sign)
{
    items += static_cast<std::size_t>(static_cast<std::ptrdiff_t>(sign));
    if (entry.isDirectory) return;
    files += sign;
    bytes += sign * entry.size;
}

}  // namespace kolvar
