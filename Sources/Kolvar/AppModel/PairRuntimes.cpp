/*
 * Keeps runtime records by pair id and emits changed(id) after each change or removal. A missing
 * record is made only when `create` asks for one.
 */
#include "PairRuntimes.h"

namespace kolvar {

void PairRuntimes::change(const QUuid& id, bool create, const std::function<void(PairRuntime&)>& change)
{
    auto found = entries_.find(id);
    if (found == entries_.end()) {
        if (!create) return;
        found = entries_.insert(id, PairRuntime{});
    }
    change(*found);
    emit changed(id);
}

void PairRuntimes::remove(const QUuid& id)
{
    if (entries_.remove(id) > 0) emit changed(id);
}

}  // namespace kolvar
