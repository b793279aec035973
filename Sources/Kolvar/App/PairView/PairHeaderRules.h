#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "Executor/SyncProgress.h"
#include "Models/Side.h"
#include "Models/SyncMode.h"
#include "PairRuntime.h"
#include "SyncPair.h"

namespace kolvar::app {

// The rules of the pair screen's header and bridge card: what the subtitle
// says, which buttons work, whether "Sync Now" asks first, how the tiles are
// captioned and what the progress block shows. Pure functions; any thread.
class PairHeaderRules {
public:
    // "Never synced" or "Last synced {ago}", then "Watching for changes" and
    // the schedule in lower case, joined with " · ". `ago` words the last
    // sync as Format::ago does; `now` and the dates are Unix seconds.
    static QString subtitle(const SyncPair& pair, double now, const QString& locale);

    // The history card is left out, not shown empty, until the pair has run.
    static bool showsHistory(const SyncPair& pair) { return !pair.history.empty(); }

    // "Compare" needs both folders; "Sync Now" needs both and an idle pair.
    static bool canCompare(const SyncPair& pair) { return pair.hasBothFolders(); }
    static bool canSync(const SyncPair& pair, PairRuntime::Phase phase);
    // "Syncing…" while a plan is applied, else "Sync Now".
    static QString primaryTitle(PairRuntime::Phase phase);

    // Removals of the plan on screen; 0 without a plan.
    static std::int64_t removals(const PairRuntime& state);
    // A manual sync asks first only when the plan on screen moves items to
    // the Trash; deleting outright (the Trash off) never asks.
    static bool needsConfirmation(const SyncPair& pair, const PairRuntime& state);
    // "Move {count} items to the Trash?" with the count in the locale's digits.
    static QString confirmationTitle(std::int64_t removals);
    static QString confirmationMessage();

    // "Left"/"Right" in two-way mode, else "Source"/"Destination".
    static QString role(SyncMode mode, Side side);

    // The progress block shows while a plan is applied and a report is in.
    static bool showsProgress(const PairRuntime& state);
    // "{bytesDone} of {bytesTotal}" while the run copies bytes, so that one
    // large file shows its copy moving; "{completed} of {total}" otherwise.
    static QString progressCount(const SyncProgress& progress);
};

}  // namespace kolvar::app
