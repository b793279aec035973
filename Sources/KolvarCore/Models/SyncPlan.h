#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Models/Change.h"
#include "Models/FileEntry.h"

namespace kolvar {

// What planning produced: the changes in the order they are applied, and the
// two scans they were planned from.
struct SyncPlan {
    std::vector<Change> changes;
    Tree leftTree;
    Tree rightTree;

    bool isEmpty() const { return changes.empty(); }
    std::size_t count(Change::Kind kind) const;
    std::int64_t totalBytes() const;

    friend bool operator==(const SyncPlan&, const SyncPlan&) = default;
};

}  // namespace kolvar
