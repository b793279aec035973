#pragma once

#include <vector>

#include "Models/Change.h"
#include "Models/FileEntry.h"

namespace kolvar::planning {

// The one-way rules: the changes that make `right` follow `left`. Every
// change targets the right side; the list is in no defined order (tidy()
// orders it).
// - A left item missing on the right is added.
// - Two files that do not match (times compared within `timeTolerance`) are
//   updated, unless `onlyNewer` is on and the left copy is not newer by more
//   than `timeTolerance`.
// - A file facing a directory (a kind clash) is removed on the right and the
//   left item added, whatever the flags.
// - With `removeExtras` on, every right item the left lacks is removed.
std::vector<Change> oneWay(const Tree& left, const Tree& right, bool removeExtras, bool onlyNewer, double timeTolerance);

}  // namespace kolvar::planning
