#pragma once

#include <cstdint>

namespace kolvar {

// Whether a file system of the given statfs type keeps each item's own
// permission bits, as Linux's own file systems and NFS do. FAT, exFAT and
// NTFS show bits that a mount option fixes for every item, and FUSE ones
// depend on what lies behind them: there a difference of bits alone is no
// change to plan, since it would be planned again after every run.
bool keepsPermissions(std::int64_t fileSystemType);

}  // namespace kolvar
