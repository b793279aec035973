#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "Models/RemovalTotals.h"
#include "PairRuntime.h"
#include "PairStatus.h"
#include "SyncPair.h"

namespace kolvar {

// What a listing of the pairs shows of a pair's state: the facts of its
// status line and the counts of its plan. A plain value, small enough for
// the owner of the pairs to send over the session bus in place of the plan
// and its trees; kolvar-cli words it the same whether it comes from there
// or from a model of its own.
struct PairSummary {
    struct PlanCounts {
        std::int64_t changes = 0;
        std::int64_t add = 0;
        std::int64_t update = 0;
        std::int64_t remove = 0;
        std::int64_t conflict = 0;
        RemovalTotals removing;
        std::int64_t bytes = 0;
        std::int64_t unlisted = 0;

        friend bool operator==(const PlanCounts&, const PlanCounts&) = default;
    };
    struct Progress {
        std::int64_t completed = 0;
        std::int64_t total = 0;

        friend bool operator==(const Progress&, const Progress&) = default;
    };

    PairStatus::Facts status;
    // The plan to show, when there is one.
    std::optional<PlanCounts> plan;
    std::optional<Progress> progress;
    std::optional<QString> error;
    // Removals of the last automatic run that was held back.
    std::optional<std::int64_t> heldBack;

    static PairSummary of(const SyncPair& pair, const PairRuntime& state);

    friend bool operator==(const PairSummary&, const PairSummary&) = default;
};

// A stored pair with the state its status is told from, as a listing of
// the pairs gives it: kolvar-cli's own, or the owner's List answer.
struct PairListing {
    SyncPair pair;
    PairSummary state;

    // A pair with the state a model holds for it.
    static PairListing of(const SyncPair& pair, const PairRuntime& state) { return {pair, PairSummary::of(pair, state)}; }
};

}  // namespace kolvar
