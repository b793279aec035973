#include "Models/FileEntry.h"

#include <cmath>
#include <cstddef>

namespace kolvar {

bool FileEntry::matches(const FileEntry& other, double tolerance) const
{
    if (isDirectory || other.isDirectory) return isDirectory && other.isDirectory;
    return size == other.size && std::fabs(modified - other.modified) <= tolerance;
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
