// Previews and syncs: how the model starts a SyncRun for a pair, shows its
// steps in the pair's state and records its ending.

#include <QFile>

#include "FolderPath.h"
#include "AppModel.h"
#include "Executor/SyncEngine.h"
#include "FileSystem/FileSystem.h"
#include "PairAutomation.h"
#include "PairRuntimes.h"

namespace kolvar {

bool AppModel::preview(const QUuid& id, std::optional<std::vector<ChangedFolder>> changed)
{
    // A preview carries no trigger, so it passes an empty string.
    return startRun(id, SyncRun::Kind::preview, QString(), std::move(changed));
}

bool AppModel::sync(const QUuid& id, const QString& trigger, std::optional<std::vector<ChangedFolder>> changed,
                    ManyRemovals many)
{
    return startRun(id, SyncRun::Kind::sync, trigger, std::move(changed), many);
}

const HeldScan* AppModel::heldScan(const QUuid& id) const
{
    // The pointer belongs to heldScans_ and stays valid only until the pair's next run takes the
    // trees.
    const auto found = heldScans_.find(id);
    return found == heldScans_.end() ? nullptr : found->get();
}

void AppModel::syncAll()
{
    for (const SyncPair& pair : std::vector<SyncPair>(pairs_)) {
        if (pair.hasBothFolders()) sync(pair.id, manualTrigger);
    }
}

bool AppModel::startRun(const QUuid& id, SyncRun::Kind kind, const QString& trigger,
                        std::optional<std::vector<ChangedFolder>> changed, ManyRemovals many)
{
    // Nothing starts while shutting down, and nothing that writes while
    // another process owns the pairs.
    if (shuttingDown_ || (kind == SyncRun::Kind::sync && storeOwned())) return false;
    auto current = pair(id);
    auto pairEngine = current ? engine(*current) : std::nullopt;
    // No engine means the pair is gone or cannot run; a busy pair keeps its current run, and
    // nothing is queued.
    if (!pairEngine || state(id).isBusy()) return false;

    // A sync clears the previous sync's held-back notice and notes, but a preview leaves them, so
    // previewing does not wipe the last sync's report.
    changeRuntime(id, true, [&](PairRuntime& entry) {
        entry.phase = PairRuntime::Phase::scanning;
        entry.error.reset();
        if (kind == SyncRun::Kind::sync) {
            entry.heldBack.reset();
            entry.runNotes.clear();
            entry.runNotesLeftOut = 0;
        }
    });
    // Only runs without a changed-folder list tell the automation that a scan is starting.
    if (!changed) automation_->scanStarting(id);
    // take() removes the held trees, so only this run has them; they come back in its ending. The
    // flag after the trigger is true for every trigger except Manual.
    auto* run = new SyncRun(kind, id, trigger, trigger != manualTrigger, std::move(*pairEngine), *pool_,
                            heldScans_.take(id), std::move(changed), this);
    // A two-way pair without a baseline writes one also when it is even.
    if (kind == SyncRun::Kind::sync && owesBaseline(id)) run->settleWhenEmpty();
    if (many == ManyRemovals::allow) run->allowManyRemovals();
    // The run is registered before it starts, so its pair reads as having a run while it is in
    // flight.
    runs_.insert(id, run);
    connect(run, &SyncRun::applying, this, [this, run](const SharedPlan& plan) { runApplying(*run, plan); });
    connect(run, &SyncRun::progressed, this, [this, run](const SyncProgress& progress) { runProgressed(*run, progress); });
    connect(run, &SyncRun::ended, this, [this, run](SyncRun::Ending& ending) { runEnded(*run, ending); });
    run->start();
    return true;
}

void AppModel::runApplying(const SyncRun& run, const SharedPlan& plan)
{
    changeRuntime(run.pairId(), false, [&](PairRuntime& entry) {
        entry.phase = PairRuntime::Phase::syncing;
        entry.plan = plan;
    });
}

void AppModel::runProgressed(const SyncRun& run, const SyncProgress& progress)
{
    changeRuntime(run.pairId(), false, [&](PairRuntime& entry) { entry.progress = progress; });
}

void AppModel::runEnded(SyncRun& run, SyncRun::Ending& ending)
{
    // The run is unregistered only if it is still the one held for its pair. deleteLater is used
    // because this code runs inside the run's own signal.
    if (runs_.value(run.pairId()) == &run) runs_.remove(run.pairId());
    run.deleteLater();
    // Trees are kept only while the pair exists, ready to lend to its next run.
    if (ending.held && pair(run.pairId())) heldScans_.insert(run.pairId(), std::move(ending.held));
    if (!ending.patchDifferences.empty()) {
        patchDifferences_ += static_cast<int>(ending.patchDifferences.size());
        qWarning("kolvar: a full scan found %lld items other than the patched trees held, first %s",
                 static_cast<long long>(ending.patchDifferences.size()), ending.patchDifferences.front().c_str());
    }
    if (run.kind() == SyncRun::Kind::preview) {
        previewEnded(run, ending);
    } else {
        syncEnded(run, ending);
    }
}

void AppModel::previewEnded(const SyncRun& run, SyncRun::Ending& ending)
{
    const QUuid id = run.pairId();
    changeRuntime(id, false, [&](PairRuntime& entry) {
        // A cancelled preview leaves the previous folderMissing, plan and error as they were. A
        // plan that did arrive replaces the old one even when the preview was cancelled.
        if (!ending.cancelled) entry.folderMissing = ending.folderMissing;
        if (ending.plan) {
            entry.plan = std::move(*ending.plan);
        } else if (!ending.cancelled) {
            entry.plan.reset();
            entry.error = ending.error;
        }
        entry.phase = PairRuntime::Phase::idle;
    });
    emit previewFinished(id);
}

void AppModel::syncEnded(const SyncRun& run, SyncRun::Ending& ending)
{
    const QUuid id = run.pairId();
    changeRuntime(id, false, [&](PairRuntime& entry) {
        // Unlike a preview, a sync's ending overwrites the plan, error and missing-folder state,
        // even when the sync was cancelled.
        entry.phase = PairRuntime::Phase::idle;
        entry.progress.reset();
        entry.plan = std::move(ending.plan);
        entry.error = ending.error;
        entry.folderMissing = ending.folderMissing;
        // heldBack is only ever set here, because startRun already cleared it for this sync.
        if (ending.heldBack) entry.heldBack = ending.heldBack;
        if (ending.record) {
            entry.runNotes = ending.record->notes;
            entry.runNotesLeftOut = ending.record->notesLeftOut;
        }
        // The quiet window starts when the sync ends, and filesChanged checks it.
        entry.quietUntil = automation_->rules().quietWindowEnd();
    });

    // The engine may have saved a baseline for folders or a mode the pair no
    // longer has (edited or deleted during the run); drop it again so the
    // next two-way plan cannot take it for this pair's history.
    auto current = pair(id);
    const SyncEngine& engine = run.engine();
    // The pair counts as changed if it is gone, lost a folder, or its folder bytes or mode differ
    // from what the engine ran with.
    const bool settingsMoved = !current || !current->hasBothFolders() ||
                               folderpath::toBytes(*current->leftPath) != engine.left() ||
                               folderpath::toBytes(*current->rightPath) != engine.right() ||
                               current->mode != engine.mode();
    if (settingsMoved) removeBaseline(id);

    const std::optional<RunRecord>& record = ending.record;
    if (record && current) {
        // Going through update() writes the file. lastSync always moves, even when the record is
        // not kept.
        update(id, [&](SyncPair& edited) {
            edited.lastSync = record->date;
            // An empty run is added only to an empty history, so the first record is always kept.
            if (record->itemCount() == 0 && !edited.history.empty()) return;
            edited.history.insert(edited.history.begin(), *record);
            // The new record goes in front; with the history at historyLimit it holds one too
            // many, and the resize drops the oldest.
            if (edited.history.size() > static_cast<std::size_t>(SyncPair::historyLimit))
                edited.history.resize(SyncPair::historyLimit);
        });
    }
    // A run whose pair is gone records nothing.
    emit syncFinished(SyncResult{id, run.trigger(), current ? record : std::nullopt, ending.error,
                                 ending.heldBack.has_value(), ending.cancelled});
}

}  // namespace kolvar
