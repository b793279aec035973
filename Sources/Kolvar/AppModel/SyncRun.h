#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUuid>
#include <atomic>
#include <memory>
#include <optional>

#include "Executor/SyncEngine.h"
#include "Executor/SyncProgress.h"
#include "Models/SyncPlan.h"
#include "SharedPlan.h"
#include "RunRecord.h"

class QThreadPool;

namespace kolvar {

// One preview or sync of one pair, from its first scan to its ending. A sync
// goes through these steps, each named by Step:
//
//   scan      (engine thread) the engine compares the two folders, or
//                             re-lists the folders that changed in the
//                             trees the pair's last run left;
//   holdBack  (main thread)   an automatic run that would remove too much
//                             ends here, showing its plan;
//   apply     (engine thread) the plan is carried out, with progress;
//   rescan    (engine thread) the trees are brought to what the run left
//                             (the folders it touched re-listed) and planned
//                             again for the screen;
//   record    (main thread)   the run's ending is handed to its owner.
//
// A plan with nothing to do skips apply, and rescan too unless the run was
// asked to settle even then (to write a two-way baseline); a preview is the
// scan step alone. The run borrows the pair's held trees (HeldScan) and hands
// them back in its ending, or drops them when it stops early. Cancelling stops the engine between items; a run always ends
// with exactly one `ended`.
//
// Threads: made, started, cancelled and destroyed on the main thread; every
// signal is emitted there. Engine work runs on the given pool, which must
// wait for its work to end before this object is destroyed.
class SyncRun : public QObject {
    Q_OBJECT

public:
    enum class Kind { preview, sync };
    enum class Step { scan, holdBack, apply, rescan, record };

    // How a run ended.
    struct Ending {
        // The changes to show: the scan's, or the rescan's after an apply.
        std::optional<SyncPlan> plan;
        // The one message to show for the pair.
        std::optional<QString> error;
        // The scan found a folder of the pair missing (the error says which).
        bool folderMissing = false;
        // A sync that applied its plan or found nothing to do.
        std::optional<RunRecord> record;
        // The items an automatic sync held back at the holdBack step would
        // have removed, removed folders' contents included.
        std::optional<std::int64_t> heldBack;
        bool cancelled = false;
        // The trees to keep for the pair's next run; none when the run
        // stopped before they were whole.
        std::shared_ptr<HeldScan> held;
        // Paths where a full scan found other entries than the patched
        // trees held: each one a fault of the patching, to be reported.
        std::vector<std::string> patchDifferences;
    };

    // A sync is held back when it would remove many items (see
    // SyncPlan::removesMany), unless the user saw and confirmed that
    // (`manyRemovalsAllowed`): automatic runs, and syncs by hand started
    // without such a question (the sidebar, Sync All, a pair never compared).
    static bool shouldHoldBack(bool manyRemovalsAllowed, const SyncPlan& plan)
    {
        return !manyRemovalsAllowed && plan.removesMany();
    }

    // `automatic` runs are those no person started; the notice of a run
    // held back says which it was. `held` is what
    // the pair's last run left, or a fresh one; with `changed`, only those
    // folders are looked at again (see SyncEngine::preview).
    SyncRun(Kind kind, QUuid pairId, QString trigger, bool automatic, SyncEngine engine, QThreadPool& pool,
            std::shared_ptr<HeldScan> held, std::optional<std::vector<ChangedFolder>> changed = std::nullopt,
            QObject* parent = nullptr);

    // Begins with the scan. Once only.
    void start();
    // Asks the engine to stop at the next item. Safe to call more than once.
    void cancel() { cancelled_->store(true); }
    // Set before the next background step: the run skips its rescan and
    // ends as soon as its apply does (for quitting).
    void skipRescan() { skipRescan_ = true; }
    // Set before start(): a sync whose plan has nothing to change still
    // goes through the rescan step, which writes the two-way baseline.
    void settleWhenEmpty() { settleWhenEmpty_ = true; }
    // Set before start(): the user confirmed removing what the plan
    // removes, however many items that is.
    void allowManyRemovals() { manyRemovalsAllowed_ = true; }

    Kind kind() const { return kind_; }
    Step step() const { return step_; }
    const QUuid& pairId() const { return pairId_; }
    const QString& trigger() const { return trigger_; }
    const SyncEngine& engine() const { return *engine_; }

signals:
    // The apply step began.
    void applying(const kolvar::SharedPlan& plan);
    // A throttled progress report of the apply step; the final one always.
    void progressed(const kolvar::SyncProgress& progress);
    // The last signal of the run.
    void ended(kolvar::SyncRun::Ending& ending);

private:
    struct StepResult;

    // Runs `work` on the pool and comes back with its result to `next`.
    void inBackground(std::function<void(StepResult&)> work, void (SyncRun::*next)(StepResult));
    void scanned(StepResult result);
    void holdBack(SyncPlan plan);
    void applied(StepResult result);
    // Brings the held trees to what the run left and writes the baseline.
    void rescan(const SyncOutcome& outcome);
    void rescanned(StepResult result);
    void record(Ending ending);
    RunRecord freshRecord() const;

    Kind kind_;
    QUuid pairId_;
    QString trigger_;
    bool automatic_;
    bool manyRemovalsAllowed_ = false;
    // Shared with the engine threads, which read it between items.
    std::shared_ptr<const SyncEngine> engine_;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    // Used by one engine step at a time; handed back in the ending.
    std::shared_ptr<HeldScan> held_;
    std::optional<std::vector<ChangedFolder>> changed_;
    std::vector<std::string> patchDifferences_;
    QThreadPool& pool_;
    Step step_ = Step::scan;
    bool skipRescan_ = false;
    bool settleWhenEmpty_ = false;
    QElapsedTimer started_;
    // Kept from the apply step for the record step.
    std::optional<RunRecord> applyRecord_;
    std::optional<QString> applyError_;
    // The plan the apply step carries out, for the rescan step.
    SharedPlan appliedPlan_;
};

}  // namespace kolvar
