#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "AutomationRules.h"
#include "FolderPresence.h"
#include "Scanner/TreePatcher.h"

namespace kolvar {

class AppModel;
class FolderWatcher;
struct WatchBatch;
class PairRuntimes;
struct SyncPair;

// What makes pairs run without the user: one folder watcher per watching
// pair, the delayed sync after changes on disk, the check after a run's
// quiet window, the return of a watched folder that went away, and the
// schedule timer. It starts runs only through the model's public operations.
//
// A change reported while a pair runs, or in the quiet window after its
// sync, may be the sync's own or the user's: it is never dropped, but leads
// to one check once the window is over, a preview that syncs ("Changes")
// only when it finds something to do.
//
// The rules for when each of these happens are AutomationRules; this class
// keeps the watchers and the timers that carry the rules out.
//
// Threads: main thread only. Owned by the model, which it must not outlive.
class PairAutomation : public QObject {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds scheduleInterval;
        std::chrono::milliseconds changeDelay;
        std::chrono::milliseconds quietWindow;
        double watcherLatency;
        // How often watched folders are looked for while automation runs.
        std::chrono::milliseconds folderCheckInterval;
        // The time the rules go by.
        AutomationRules::Clock clock = now;
    };

    PairAutomation(AppModel& model, PairRuntimes& runtimes, Timing timing);
    ~PairAutomation() override;

    // Watchers for watching pairs and the schedule timer. Each watching pair
    // is checked at once, as a change would have it checked: what changed
    // while nothing watched is synced, or held back like any automatic run.
    void start();
    // No watcher, pending delayed sync, check or schedule tick is left.
    void stop();
    bool isStarted() const { return ticker_ != nullptr; }

    // Makes the watchers match the pairs' folders, modes and switches. Once
    // started, a pair that gets a new watch (its folders or mode changed,
    // or watching was switched on) is checked at once.
    void rewatch();
    // A run that scans both folders in full starts now: it sees every change
    // made so far, so gathering starts over.
    void scanStarting(const QUuid& id);
    bool isWatching(const QUuid& id) const { return watchers_.count(id) > 0; }
    // Nothing is waiting to start a run of the pair: no delayed sync, no
    // check and no check's preview. What a watcher has not yet handed over
    // is not known here.
    bool isSettled(const QUuid& id) const;
    const AutomationRules& rules() const { return rules_; }

private:
    struct Watch {
        std::unique_ptr<FolderWatcher> watcher;
        std::vector<std::string> folders;
        // The folders as they were when the watch was made.
        std::vector<std::optional<FolderIdentity>> identities;
    };

    void watch(const SyncPair& pair);
    void filesChanged(const QUuid& id, const WatchBatch& batch);
    // The folders gathered for the pair, or none when everything must be
    // looked at again; gathering starts over.
    std::optional<std::vector<ChangedFolder>> takeChanges(const QUuid& id);
    // Starts a preview (the check) or a sync ("Changes") with the gathered
    // folders; they are kept when it cannot start.
    bool startChangeRun(const QUuid& id, bool syncing);
    void checkAfterQuiet(const QUuid& id);
    void checkIfQuiet(const QUuid& id);
    // Checks the pair now, or once it is idle and past its quiet window.
    void check(const QUuid& id);
    AutomationRules::Activity activity(const QUuid& id) const;
    void previewed(const QUuid& id);
    void lookForFolders();
    // The folders of pairs nobody watches: a pair whose last comparison
    // found a folder missing is compared again once it is back, so that
    // "Can't find …" goes.
    void lookForUnwatchedFolders();
    void runSchedules();
    void setWatchIncomplete(const QUuid& id, bool incomplete);
    void setFolderAway(const QUuid& id, bool away);

    AppModel& model_;
    PairRuntimes& runtimes_;
    Timing timing_;
    AutomationRules rules_;
    std::map<QUuid, Watch> watchers_;
    struct Gathered {
        // By path; true when everything below changed.
        std::map<std::string, bool> folders;
        bool describable = true;
    };
    std::map<QUuid, Gathered> gathered_;
    QHash<QUuid, QTimer*> debounce_;
    // A pending check after a quiet window, per pair.
    QHash<QUuid, QTimer*> checks_;
    // Pairs whose running preview is such a check.
    QSet<QUuid> checking_;
    QTimer* ticker_ = nullptr;
    QTimer folderCheck_;
};

}  // namespace kolvar
