#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Models/Change.h"
#include "Models/FileEntry.h"

namespace kolvar {

// What a plan's removals take away: every removed item with all that a
// removed folder holds, and the bytes of the files among them. A tidied plan
// says "remove Photos" once for the nine hundred photos in it; every guard
// and every figure that says what goes reads these totals, not the number
// of lines.
struct RemovalTotals {
    // Entries, files and folders alike, as TreeTotals counts them.
    std::size_t items = 0;
    std::int64_t bytes = 0;

    // Works out the totals of the `remove` changes from the trees the plan
    // was made from, each removal looked up in its target side's tree. A
    // side's tree is walked once, and only when a folder is removed there;
    // removals nested in a removed folder (which a tidied plan has none of)
    // are counted once. A removal whose path is missing from its tree still
    // counts as one item of no bytes. Pure; any thread.
    static RemovalTotals of(const std::vector<Change>& changes, const Tree& left, const Tree& right);

    friend bool operator==(const RemovalTotals&, const RemovalTotals&) = default;
};

}  // namespace kolvar
