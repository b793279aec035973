#include "Models/SyncPlan.h"

#include <algorithm>

namespace kolvar {

std::size_t SyncPlan::count(Change::Kind kind) const
{
    return static_cast<std::size_t>(
        std::count_if(changes.begin(), changes.end(), [kind](const Change& change) { return change.kind == kind; }));
}

std::int64_t SyncPlan::totalBytes() const
{
    std::int64_t total = 0;
    for (const Change& change : changes) total += change.bytes;
    return total;
}

}  // namespace kolvar
