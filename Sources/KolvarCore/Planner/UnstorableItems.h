#pragma once

#include <vector>

#include "FileSystem/FileSystemKind.h"
#include "Models/FileEntry.h"
#include "Models/SyncMode.h"
#include "Models/SyncPlan.h"

namespace kolvar::planning {

// The items of the trees that `mode`'s runs would copy to a side whose file
// system cannot hold their names (see unstorableNames), by side and then
// path: for mirror and update the left items the right side cannot hold,
// two-way those of either side. Each folder is judged with the names the
// destination's folder keeps: those the source has too, and for update and
// two-way those it alone holds, but for the ones a two-way `baseline` holds
// (the source removed them, so they are removed first: a name whose case
// was changed on the source reaches the drive in one run). An item inside a
// listed folder is not listed: the folder takes it with it. Pure; any thread.
std::vector<UnstorableItem> unstorableItems(SyncMode mode, const Tree& left, const Tree& right, FileSystemKind leftKind,
                                            FileSystemKind rightKind, const Tree* baseline = nullptr);

// Takes every change at or below one of `items` out of `plan`, on either
// side, works out again what its removals take away, and lists the items in
// the plan's `unstorable`. The other side lacks such an item (it cannot hold
// it), so the changes taken out are the copy there and, two-way, a removal
// of the item where it is for being missing there: neither may happen.
void leaveOut(SyncPlan& plan, std::vector<UnstorableItem> items);

}  // namespace kolvar::planning
