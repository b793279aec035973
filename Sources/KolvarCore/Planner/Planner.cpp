/*
 * Runs the rules of the chosen mode, tidies their changes, totals the removals, and moves both
 * trees into the finished plan.
 */
#include "Planner/Planner.h"

#include "Planner/OneWay.h"
#include "Planner/Tidy.h"
#include "Planner/TwoWay.h"

namespace kolvar {

SyncPlan Planner::plan(SyncMode mode, Tree left, Tree right, const std::optional<Tree>& baseline, const Comparison& comparison)
{
    std::vector<Change> changes;
    switch (mode) {
    case SyncMode::mirror:
        changes = planning::oneWay(left, right, /*removeExtras=*/true, /*onlyNewer=*/false, comparison);
        break;
    case SyncMode::update:
        changes = planning::oneWay(left, right, /*removeExtras=*/false, /*onlyNewer=*/true, comparison);
        break;
    case SyncMode::twoWay: {
        // A static empty tree gives `twoWay` a valid reference when there is no baseline, and
        // `hasBaseline` tells the two cases apart.
        static const Tree noBaseline;
        changes = planning::twoWay(left, right, baseline ? *baseline : noBaseline, baseline.has_value(), comparison);
        break;
    }
    }
    SyncPlan plan;
    plan.changes = planning::tidy(std::move(changes));
    // This line must run before the trees are moved out below, since it reads them.
    plan.removing = RemovalTotals::of(plan.changes, left, right);
    plan.leftTree = std::move(left);
    plan.rightTree = std::move(right);
    plan.comparison = comparison;
    return plan;
}

}  // namespace kolvar
