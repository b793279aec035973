#pragma once

#include <vector>

#include "Models/Change.h"
#include "Models/Comparison.h"
#include "Models/FileEntry.h"

namespace kolvar::planning {

// The one-way rules: the changes that make `right` follow `left`. Every
// change targets the right side; the list is in no defined order (tidy()
// orders it).
// - A left item missing on the right is added.
// - Two files that do not match (times compared within the comparison's
//   time tolerance) are updated, unless `onlyNewer` is on and the left copy
//   is not newer by more than that tolerance.
// - Two files that match, or two directories, whose permission bits differ
//   get an update of permissions only (no copy), where the comparison
//   compares permissions. A file whose content is updated gets its bits
//   with the copy.
// - A file facing a directory (a kind clash) is removed on the right and the
//   left item added, whatever the flags.
// - With `removeExtras` on, every right item the left lacks is removed.
std::vector<Change> oneWay(const Tree& left, const Tree& right, bool removeExtras, bool onlyNewer,
                           const Comparison& comparison);

}  // namespace kolvar::planning
