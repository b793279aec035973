#pragma once

#include <vector>

#include "Models/Change.h"

namespace kolvar::planning {

// The step every plan goes through before it is applied:
// 1. a `remove` inside a folder that is itself removed on the same side is
//    dropped, since removing the folder takes its contents with it (the
//    folder's own removal stays; other kinds are never dropped);
// 2. the rest is ordered by group (every removal, then directories, then
//    files), then by depth (shallow first), then by the natural order of the
//    paths (see NaturalOrder.h). Paths that the natural order finds equal
//    keep a fixed order by their bytes, and then by their order in the input.
//
// So removals come first, parents are made before their children, and a kind
// clash at one path becomes a removal followed later by the new item's add.
std::vector<Change> tidy(std::vector<Change> changes);

}  // namespace kolvar::planning
