#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "PairRuntime.h"
#include "PairStore.h"
#include "SyncPair.h"
#include "SyncResult.h"
#include "SyncRun.h"

class QTimer;

namespace kolvar {

class FileSystem;
class PairAutomation;
class PairRuntimes;
class StoreOwnership;

// The application's one state object: the pairs (kept in "pairs.json"), the
// selected pair, the transient state of every pair, and the background work
// that previews and syncs them, watches their folders and runs their
// schedules.
//
// Where each concern lives: this class keeps the pair list, the store and
// the selection, and starts runs (AppModel.cpp); each run is a SyncRun that
// steps from scan to record, and the model records its ending
// (AppModelRuns.cpp); PairRuntimes keeps the transient states;
// PairAutomation the watchers, delayed syncs and schedules; the string-id
// calls for views are in AppModelViewCalls.cpp.
//
// Threads: every member is called on the thread that made the model (the
// main thread), and every signal is emitted there. Engine work runs on the
// model's thread pool and comes back only as queued calls; progress reports
// and step results reach the main thread in the order they were posted.
//
// Ownership: the app uses shared(), the model of the SharedModel that main()
// makes. Tests and headless tools may make their own with Options. A model
// that is destroyed first shuts down (see shutdown()).
//
// The store has one writer: a process either holds the support folder's
// SupportFolderLock before making a model that writes, or lets the model
// claim it (Options::claimStore). A model that writes follows hand edits of
// "pairs.json": it reads the file again when it changes on disk and before
// each of its own changes, and applies its changes to what it read.
class AppModel : public QObject {
    Q_OBJECT
    // The selected pair's id in upper-case text; "" for none.
    Q_PROPERTY(QString selection READ selectionText WRITE setSelectionText NOTIFY selectionChanged)
    Q_PROPERTY(int pairCount READ pairCount NOTIFY pairsChanged)
    // True while another process owns the stored pairs: nothing can be
    // changed or synced here until this model takes them over.
    Q_PROPERTY(bool storeOwned READ storeOwned NOTIFY storeOwnerChanged)
    // The sentence to show while another process owns them; "" otherwise.
    Q_PROPERTY(QString storeOwnerNotice READ storeOwnerNotice NOTIFY storeOwnerChanged)
    // What went wrong with "pairs.json" last; "" when nothing did.
    Q_PROPERTY(QString storeProblem READ storeProblem NOTIFY storeProblemChanged)

public:
    static inline const QString manualTrigger = QStringLiteral("Manual");
    static inline const QString changesTrigger = QStringLiteral("Changes");
    static inline const QString scheduleTrigger = QStringLiteral("Schedule");

    struct Options {
        // Empty: the user's support folder (supportDir()).
        QString supportDir;
        // The disk behind the store and the engines; none: the real one.
        // It must outlive the model.
        FileSystem* fileSystem = nullptr;
        // Write, rename and create nothing in the support folder: for a
        // process that only reads while another owns it. Do not sync with
        // such a model: its runs would change folders and record nothing.
        bool readOnly = false;
        // Claim the support folder's SupportFolderLock. While another
        // process holds it, the model shows the stored pairs but changes and
        // syncs nothing and starts no automation; it tries again every
        // `claimRetry`, and once it holds the lock it loads the pairs again
        // and starts what start() asked for.
        bool claimStore = false;
        std::chrono::milliseconds claimRetry{1'000};
        // How long after a change in the support folder "pairs.json" is read
        // again.
        std::chrono::milliseconds storeRereadDelay{250};
        // How long shutting down waits for running engine work.
        std::chrono::milliseconds shutdownWait{10'000};
        std::chrono::milliseconds scheduleInterval{60'000};
        std::chrono::milliseconds changeDelay{2'000};
        std::chrono::milliseconds quietWindow{4'000};
        double watcherLatency = 1.5;
        // How often watched folders are looked for, to see one go away and
        // come back.
        std::chrono::milliseconds folderCheckInterval{2'000};
        // The time the automation's rules go by (see AutomationRules):
        // tests hold a quiet window open with a clock of their own.
        std::function<Timestamp()> clock = now;
    };

    explicit AppModel(QObject* parent = nullptr);
    explicit AppModel(Options options, QObject* parent = nullptr);
    ~AppModel() override;

    // The model of the process's SharedModel. Without one (an older main()),
    // a model with default options is made on first use and never destroyed.
    static AppModel& shared();
    // For SharedModel only: the model shared() returns, or none.
    static void setShared(AppModel* model);
    // The user's support folder, ~/.local/share/Kolvar (follows
    // XDG_DATA_HOME), resolved once per process.
    static QString supportDir();

    // --- Reading ---------------------------------------------------------
    const std::vector<SyncPair>& pairs() const { return pairs_; }
    int pairCount() const { return static_cast<int>(pairs_.size()); }
    std::optional<SyncPair> pair(const QUuid& id) const;
    // A fresh record for an id without state; never adds an entry.
    PairRuntime state(const QUuid& id) const;
    std::optional<QUuid> selection() const { return selection_; }
    // The pairs whose id is `nameOrId` (any case), else every pair named
    // exactly `nameOrId`, in list order.
    QList<QUuid> findPairs(const QString& nameOrId) const;
    bool isWatching(const QUuid& id) const;
    // No delayed sync, check or check's preview of the pair is waiting (see
    // PairAutomation::isSettled).
    bool isAutomationSettled(const QUuid& id) const;
    // A two-way pair without a baseline file: its next sync writes one even
    // when it has nothing to change, and its check syncs for that.
    bool owesBaseline(const QUuid& id) const;
    QString baselinePath(const QUuid& id) const { return store_.baselinePath(id); }
    const PairStore& store() const { return store_; }
    bool storeOwned() const;
    QString storeOwnerNotice() const;
    QString storeProblem() const { return storeProblem_; }
    // Reads "pairs.json" again if it changed on disk since this model last
    // read or wrote it, and takes the pairs it reads. A file that no longer
    // reads is set aside, the model keeps the pairs it had, writes them
    // again and says so in storeProblem. Only a model that writes does this.
    void reloadStore();

    // --- Editing ---------------------------------------------------------
    // Replaces the whole list (the sidebar's reordering). Always writes the
    // file; notifies only when the list differs.
    void setPairs(std::vector<SyncPair> pairs);
    void setSelection(std::optional<QUuid> id);
    // Appends a new pair, selects it and returns its id. Starts nothing.
    QUuid addPair(const std::optional<QString>& left = std::nullopt, const std::optional<QString>& right = std::nullopt);
    // Applies `edit` to the pair in place and writes the file, then follows
    // up: new folders or mode drop the two-way baseline; new folders, mode
    // or watching rebuild the watchers (see PairAutomation::rewatch); new
    // folders, mode or exclusions preview. A hand edit of "pairs.json" read
    // by reloadStore() is followed up the same way.
    void update(const QUuid& id, const std::function<void(SyncPair&)>& edit);
    // Cancels the pair's run, removes the pair, its state and its baseline,
    // moves the selection to the first pair if it was selected, rewatches.
    void deletePair(const QUuid& id);
    // Cancels the pair's running preview or sync; it ends on its own.
    void cancel(const QUuid& id);

    // --- Runs --------------------------------------------------------------
    // Each starts only when the pair exists, has both folders and is idle,
    // and then returns true at once; the work goes on in the background.
    // With `changed`, the folders that changed on disk since the pair's
    // last run (relative to both folders): only those are listed again in
    // the trees that run left, when it left any (see HeldScan).
    bool preview(const QUuid& id, std::optional<std::vector<ChangedFolder>> changed = std::nullopt);
    // A sync whose plan removes many items is held back (see
    // SyncRun::shouldHoldBack) unless `many` is `allow`: only for a sync whose
    // removals the user was asked about and confirmed.
    enum class ManyRemovals { holdBack, allow };
    bool sync(const QUuid& id, const QString& trigger, std::optional<std::vector<ChangedFolder>> changed = std::nullopt,
              ManyRemovals many = ManyRemovals::holdBack);
    // A manual sync of every pair with both folders, in list order.
    void syncAll();
    // The trees the pair's last run left, while it is not running; for
    // checks of the patching.
    const HeldScan* heldScan(const QUuid& id) const;
    // How many paths full scans found other than the patched trees held,
    // since the model was made. Always 0 unless patching has a fault; each
    // is also logged.
    int patchDifferences() const { return patchDifferences_; }
    // For headless callers: starts a sync and runs a local event loop until
    // it ends. None when the sync could not start.
    std::optional<SyncResult> syncAndWait(const QUuid& id, const QString& trigger = manualTrigger,
                                          ManyRemovals many = ManyRemovals::holdBack);

    // --- Automation --------------------------------------------------------
    // Once per process: watchers for watching pairs, the schedule timer, and
    // a preview of every pair with both folders; for a watching pair the
    // preview is a check that syncs ("Changes") what changed while nothing
    // watched, held back like any automatic run. While another process owns
    // the store, all of this waits until this model takes it over.
    void start();
    // Stops automation, cancels every run between items and waits up to
    // Options::shutdownWait for their engine work, recording a run that
    // finished applying. Nothing starts afterwards. Work still running when
    // the wait ends is left to finish on its own and posts nowhere.
    // The destructor calls it; the app calls it when it is about to quit.
    void shutdown();

    // --- For views (ids as upper-case text) ------------------------------
    QString selectionText() const;
    void setSelectionText(const QString& id);
    Q_INVOKABLE QString newPair();
    Q_INVOKABLE void deletePair(const QString& id);
    Q_INVOKABLE void cancel(const QString& id);
    Q_INVOKABLE void preview(const QString& id);
    Q_INVOKABLE void sync(const QString& id, const QString& trigger);
    // A manual sync after the user confirmed the removals it was asked about.
    Q_INVOKABLE void syncConfirmed(const QString& id);
    Q_INVOKABLE void syncAllPairs() { syncAll(); }
    // A blank name changes nothing.
    Q_INVOKABLE void setName(const QString& id, const QString& name);
    // "mirror", "update" or "twoWay"; anything else changes nothing.
    Q_INVOKABLE void setMode(const QString& id, const QString& mode);
    // An empty path clears the folder.
    Q_INVOKABLE void setLeftPath(const QString& id, const QString& path);
    Q_INVOKABLE void setRightPath(const QString& id, const QString& path);
    Q_INVOKABLE void swapFolders(const QString& id);
    // Adds a trimmed, non-empty pattern the pair does not have yet.
    Q_INVOKABLE void addExclude(const QString& id, const QString& pattern);
    Q_INVOKABLE void removeExclude(const QString& id, const QString& pattern);
    Q_INVOKABLE void setWatch(const QString& id, bool watch);
    Q_INVOKABLE void setUseTrash(const QString& id, bool useTrash);
    // 0, 900, 3600 or 86400; anything else changes nothing.
    Q_INVOKABLE void setSchedule(const QString& id, int seconds);
    // Moves one pair within the list, as a drag in the sidebar does.
    Q_INVOKABLE void movePair(int from, int to);

signals:
    // The list of pairs or a pair in it changed.
    void pairsChanged();
    void storeOwnerChanged();
    void storeProblemChanged();
    void selectionChanged();
    // The pair's runtime entry changed or was removed.
    void runtimeChanged(const QUuid& id);
    void previewFinished(const QUuid& id);
    // Every sync that started ends with exactly one of these, also when its
    // pair was deleted meanwhile.
    void syncFinished(const kolvar::SyncResult& result);

private:
    void storePairs();
    std::optional<SyncEngine> engine(const SyncPair& pair) const;
    void removeBaseline(const QUuid& id);
    int indexOf(const QUuid& id) const;
    void changeRuntime(const QUuid& id, bool create, const std::function<void(PairRuntime&)>& change);
    // True when this model may change the stored pairs.
    bool canEdit() const;
    void storeTaken();
    void watchStore();
    void adoptPairs(std::vector<SyncPair> pairs);
    // What an edit of a pair sets off, from its settings before and after.
    void followEdit(const SyncPair& before, const SyncPair& after);
    void noteStoreProblem();
    void setStoreProblem(const QString& problem);

    // Makes, registers and starts a run; false when the pair cannot run now.
    bool startRun(const QUuid& id, SyncRun::Kind kind, const QString& trigger,
                  std::optional<std::vector<ChangedFolder>> changed, ManyRemovals many = ManyRemovals::holdBack);
    void runApplying(const SyncRun& run, const SharedPlan& plan);
    void runProgressed(const SyncRun& run, const SyncProgress& progress);
    void runEnded(SyncRun& run, SyncRun::Ending& ending);
    void previewEnded(const SyncRun& run, SyncRun::Ending& ending);
    void syncEnded(const SyncRun& run, SyncRun::Ending& ending);

    Options options_;
    FileSystem* fileSystem_;
    PairStore store_;
    std::vector<SyncPair> pairs_;
    std::optional<QUuid> selection_;
    StoreOwnership* ownership_ = nullptr;
    PairRuntimes* runtimes_;
    PairAutomation* automation_;
    QTimer* rereadTimer_ = nullptr;
    QString storeProblem_;
    bool startRequested_ = false;
    bool shuttingDown_ = false;
    // The running preview or sync of each pair; children of the model.
    QHash<QUuid, SyncRun*> runs_;
    // The trees each pair's last run left, lent to its next run.
    QHash<QUuid, std::shared_ptr<HeldScan>> heldScans_;
    int patchDifferences_ = 0;
    bool loading_ = false;
    // Engine work of this model only, so that shutting down can wait for
    // it. Left alive, with its runs, when that wait runs out.
    QThreadPool* pool_;
};

}  // namespace kolvar
