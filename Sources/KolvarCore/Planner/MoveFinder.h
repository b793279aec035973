#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "Models/FileEntry.h"
#include "Models/SyncPlan.h"

namespace kolvar {

// One item that a plan removes on a side and adds again, to all appearances
// the same, under another path on that same side: the executor may carry it
// out as a rename instead of a removal and a copy, once it has proven the
// content the same (see MoveCarrier).
struct PlannedMove {
    // A file or folder below a moved folder, by its path below that folder,
    // with the values the plan was made from.
    using Item = std::pair<std::string, FileEntry>;

    Side side = Side::right;
    std::string from;
    std::string to;
    bool isDirectory = false;
    // The entry of the item itself: the removed one (on `side`) and the
    // added one (on the other side, where the add copies from). For a
    // folder, directories always match, so only `contents` tells them apart.
    FileEntry entry;
    // For a folder: everything below it, sorted by path. Both sides must
    // still hold exactly this when the move is carried out.
    std::vector<Item> contents;
    // Index of the removal in the plan's changes.
    std::size_t removal = 0;
    // Indices of the adds the rename carries out: the add of `to` and, for a
    // folder, every add below it.
    std::vector<std::size_t> additions;

    friend bool operator==(const PlannedMove&, const PlannedMove&) = default;
};

// Finds the moves in a plan, from its changes and its two trees. A move is
// taken only where nothing the trees tell sets the two items apart:
// - the removed and the added item have equal sizes and exactly equal
//   modification times, and, for a folder, the same names, kinds, sizes and
//   exact times all through their trees;
// - every file concerned has a time with a fraction of a second: a
//   whole-second time may come from a file system with coarse times, where
//   two different versions can look alike;
// - the removal has this one add as its only match, and the add this one
//   removal.
// Everything else is left to the ordinary removal and copy. Equal values
// are no proof (two files written within one tick share a time): the
// carrier compares the contents before any rename. Pure: looks at no disk.
// The result is ordered by removal index.
std::vector<PlannedMove> findMoves(const SyncPlan& plan);

}  // namespace kolvar
