#pragma once

#include <QHash>
#include <QObject>
#include <QUuid>
#include <chrono>
#include <map>
#include <memory>

class QTimer;

namespace kolvar {

class AppModel;
class FolderWatcher;
class PairRuntimes;

// What makes pairs run without the user: one folder watcher per watching
// pair, the delayed sync after changes on disk, and the schedule timer. It
// starts runs only through the model's public operations.
//
// Threads: main thread only. Owned by the model, which it must not outlive.
class PairAutomation : public QObject {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds scheduleInterval;
        std::chrono::milliseconds changeDelay;
        double watcherLatency;
    };

    PairAutomation(AppModel& model, PairRuntimes& runtimes, Timing timing);
    ~PairAutomation() override;

    // Watchers for watching pairs and the schedule timer; again after stop().
    void start();
    // No watcher, pending delayed sync or schedule tick is left.
    void stop();
    bool isStarted() const { return ticker_ != nullptr; }

    // Makes the watchers match the pairs' folders and switches.
    void rewatch();
    bool isWatching(const QUuid& id) const { return watchers_.count(id) > 0; }

private:
    void filesChanged(const QUuid& id);
    void runSchedules();
    void setWatchIncomplete(const QUuid& id, bool incomplete);

    AppModel& model_;
    PairRuntimes& runtimes_;
    Timing timing_;
    std::map<QUuid, std::unique_ptr<FolderWatcher>> watchers_;
    QHash<QUuid, QTimer*> debounce_;
    QTimer* ticker_ = nullptr;
};

}  // namespace kolvar
