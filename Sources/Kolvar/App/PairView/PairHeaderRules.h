#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "Executor/SyncProgress.h"
#include "Models/RemovalTotals.h"
#include "Models/Side.h"
#include "Models/SyncMode.h"
#include "PairRuntime.h"
#include "SyncPair.h"
#include "Theme/DotTone.h"

namespace kolvar::app {

// The rules of the pair screen's header and bridge card: what the subtitle
// says, which buttons work, whether "Sync Now" asks first, how the tiles are
// captioned and what the progress block shows. Pure functions; any thread.
class PairHeaderRules {
    Q_DECLARE_TR_FUNCTIONS(PairHeaderRules)

public:
    // "Never synced" or "Last synced {ago}", then "Watching for changes" and
    // the schedule in lower case, joined with " · ". `ago` words the last
    // sync as Format::ago does; `now` and the dates are Unix seconds.
    static QString subtitle(const SyncPair& pair, double now, const QString& locale);

    // The history card is left out, not shown empty, until the pair has run.
    static bool showsHistory(const SyncPair& pair) { return !pair.history.empty(); }

    // "Compare" needs both folders; "Sync Now" needs both and an idle pair.
    static bool canCompare(const SyncPair& pair) { return pair.hasBothFolders(); }
    // Both folders chosen, the pair idle, and neither folder at or inside
    // the other (as the paths are written; the engine refuses the rest).
    static bool canSync(const SyncPair& pair, PairRuntime::Phase phase);
    static bool foldersOverlap(const SyncPair& pair);
    // "Syncing…" while a plan is applied, else "Sync Now".
    static QString primaryTitle(PairRuntime::Phase phase);

    // What the plan on screen removes, all that removed folders hold
    // included; nothing without a plan.
    static RemovalTotals removals(const PairRuntime& state);
    // A manual sync asks first only when the plan on screen moves items to
    // the Trash; deleting outright (the Trash off) asks only when it removes
    // many items, since a sync that would is held back until confirmed.
    static bool needsConfirmation(const SyncPair& pair, const PairRuntime& state);
    // The question weighs more when the plan removes many items (see
    // SyncPlan::removesMany): a plan that empties a folder is not asked
    // about the way a plan that removes three files is.
    static bool confirmationWarns(const PairRuntime& state);
    // "Move {items} items ({bytes}) to the Trash?" with the count in the
    // locale's digits and the bytes as NumberText writes them.
    // With the Trash off: "Delete {items} items ({bytes})?".
    static QString confirmationTitle(const RemovalTotals& removals, bool useTrash = true);
    // Why the items go, and with `warns`, that this is many and what an
    // unmounted drive looks like.
    // With the Trash off it says they cannot be put back.
    static QString confirmationMessage(bool warns, bool useTrash = true);
    // The dialog's symbol and "Sync" button take the removed colour when it
    // warns, else the accent.
    static DotTone confirmationTone(bool warns) { return warns ? DotTone::removed : DotTone::accent; }

    // "Left"/"Right" in two-way mode, else "Source"/"Destination".
    static QString role(SyncMode mode, Side side);

    // The progress block shows while a plan is applied and a report is in.
    static bool showsProgress(const PairRuntime& state);
    // "{bytesDone} of {bytesTotal}" while the run copies bytes, so that one
    // large file shows its copy moving; "{completed} of {total}" otherwise.
    static QString progressCount(const SyncProgress& progress);
};

}  // namespace kolvar::app
