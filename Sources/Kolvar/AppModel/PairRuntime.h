#pragma once

#include <QString>
#include <optional>

#include "Executor/SyncProgress.h"
#include "Models/SyncPlan.h"
#include "RunRecord.h"
#include "SharedPlan.h"
#include "Models/Timestamp.h"

namespace kolvar {

// What a pair is doing now and what its last preview or run left to show.
// Never stored; a pair without an entry in the model has a fresh record.
struct PairRuntime {
    enum class Phase { idle, scanning, syncing };

    Phase phase = Phase::idle;
    // The changes to show: from the last preview, the scan of a held-back or
    // empty run, or the scan made after a run.
    SharedPlan plan;
    // Progress of the plan being applied, from the first report until the
    // sync ends.
    std::optional<SyncProgress> progress;
    // The one message to show for the pair.
    std::optional<QString> error;
    // What the last sync named: the items it could not sync, left alone or
    // kept both copies of. Cleared when the next sync starts.
    std::vector<RunNote> runNotes;
    std::int64_t runNotesLeftOut = 0;
    // Removals of the last automatic run that was held back.
    std::optional<std::int64_t> heldBack;
    // Changes on disk up to this moment (Unix seconds) are ignored.
    Timestamp quietUntil = distantPast;
    // The pair's watcher could not watch every folder below its paths (the
    // system's watch limit, or an unreadable folder): some changes on disk
    // go unnoticed until the next scheduled or manual sync.
    bool watchIncomplete = false;
    // A watched folder of the pair is missing: nothing is watched there
    // until it is back, when the pair is watched again and checked once.
    bool folderAway = false;
    // The last comparison found a folder of the pair missing, and said so
    // in `error`: once it is back the pair is compared again.
    bool folderMissing = false;

    bool isBusy() const { return phase != Phase::idle; }

    friend bool operator==(const PairRuntime&, const PairRuntime&) = default;
};

// "idle", "scanning", "syncing".
QString toText(PairRuntime::Phase phase);

}  // namespace kolvar
