#include "Planner/Planner.h"

#include "Planner/OneWay.h"
#include "Planner/Tidy.h"
#include "Planner/TwoWay.h"

namespace kolvar {

SyncPlan Planner::plan(SyncMode mode, Tree left, Tree right, const std::optional<Tree>& baseline)
{
    std::vector<Change> changes;
    switch (mode) {
    case SyncMode::mirror:
        changes = planning::oneWay(left, right, /*removeExtras=*/true, /*onlyNewer=*/false);
        break;
    case SyncMode::update:
        changes = planning::oneWay(left, right, /*removeExtras=*/false, /*onlyNewer=*/true);
        break;
    case SyncMode::twoWay: {
        static const Tree noBaseline;
        changes = planning::twoWay(left, right, baseline ? *baseline : noBaseline, baseline.has_value());
        break;
    }
    }
    return SyncPlan{.changes = planning::tidy(std::move(changes)), .leftTree = std::move(left), .rightTree = std::move(right)};
}

}  // namespace kolvar
