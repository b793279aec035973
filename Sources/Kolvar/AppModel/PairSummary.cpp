/*
 * Builds the listing summary of one pair from its stored record and runtime state. The status
 * facts always come from PairStatus::facts, while plan counts and progress appear only when the
 * runtime holds them, and error and held-back removals are copied as they are.
 */
#include "PairSummary.h"

namespace kolvar {

PairSummary PairSummary::of(const SyncPair& pair, const PairRuntime& state)
{
    PairSummary summary;
    summary.status = PairStatus::facts(pair, state);
    if (state.plan) {
        const SyncPlan& plan = *state.plan;
        auto count = [&plan](Change::Kind kind) { return static_cast<std::int64_t>(plan.count(kind)); };
        // `changes` is the size of the plan's full change list, given alongside the count of each
        // kind, all widened or narrowed to int64.
        summary.plan = PlanCounts{static_cast<std::int64_t>(plan.changes.size()),
                                  count(Change::Kind::add),
                                  count(Change::Kind::update),
                                  count(Change::Kind::remove),
                                  count(Change::Kind::conflict),
                                  plan.removing,
                                  plan.totalBytes(),
                                  static_cast<std::int64_t>(plan.unlisted.size())};
    }
    // Progress is present only after a report, the same case in which PairStatus::percent stops
    // returning 0.
    if (state.progress) summary.progress = Progress{state.progress->completed, state.progress->total};
    summary.error = state.error;
    summary.heldBack = state.heldBack;
    return summary;
}

}  // namespace kolvar
