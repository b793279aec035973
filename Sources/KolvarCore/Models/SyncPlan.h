#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Models/Change.h"
#include "Models/FileEntry.h"

namespace kolvar {

// A folder whose contents a scan could not list, with the system's text for
// why ("Permission denied"). Nothing below it is known, so nothing below it is
// planned on either side: an item out of sight is not an item removed.
struct UnlistedFolder {
    Side side = Side::left;
    std::string path;
    std::string message;

    friend bool operator==(const UnlistedFolder&, const UnlistedFolder&) = default;
};

// What planning produced: the changes in the order they are applied, the two
// scans they were planned from, and the folders those scans could not list
// (a run reports each of them as a failure).
struct SyncPlan {
    std::vector<Change> changes;
    Tree leftTree;
    Tree rightTree;
    std::vector<UnlistedFolder> unlisted;

    bool isEmpty() const { return changes.empty(); }
    std::size_t count(Change::Kind kind) const;
    std::int64_t totalBytes() const;

    friend bool operator==(const SyncPlan&, const SyncPlan&) = default;
};

}  // namespace kolvar
