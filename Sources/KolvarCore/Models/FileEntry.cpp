#include "Models/FileEntry.h"

#include <cmath>

namespace kolvar {

bool FileEntry::matches(const FileEntry& other) const
{
    if (isDirectory || other.isDirectory) return isDirectory && other.isDirectory;
    return size == other.size && std::fabs(modified - other.modified) <= timeTolerance;
}

}  // namespace kolvar
