#include "Models/FileEntry.h"

#include <cmath>

namespace kolvar {

bool FileEntry::matches(const FileEntry& other, double tolerance) const
{
    if (isDirectory || other.isDirectory) return isDirectory && other.isDirectory;
    return size == other.size && std::fabs(modified - other.modified) <= tolerance;
}

}  // namespace kolvar
