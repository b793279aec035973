// What makes pairs run without the user: start-up, one folder watcher per
// watching pair, the delayed sync after changes on disk, and the schedule
// timer.

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <mutex>

#include "AppModel.h"
#include "FolderWatcher/FolderWatcher.h"

namespace kolvar {

namespace {

// Watchers hand their events to the main thread through the application's
// event queue.
void installWatcherPoster()
{
    // A single poster serves the whole process, so however many times any model rewatches, the
    // setter runs only on the first call.
    static std::once_flag once;
    std::call_once(once, [] {
        FolderWatcher::setPoster([](std::function<void()> task) {
            // The task is queued onto the application object's thread; an event that arrives when
            // no application object exists is dropped.
            if (auto* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
        });
    });
}

std::vector<std::string> watchedFolders(const SyncPair& pair)
{
    // Callers pass only pairs with both folders, so both paths can be dereferenced; the left
    // folder is always watched, and the right one only for a two-way pair.
    std::vector<std::string> folders{QFile::encodeName(*pair.leftPath).toStdString()};
    if (pair.mode == SyncMode::twoWay) folders.push_back(QFile::encodeName(*pair.rightPath).toStdString());
    return folders;
}

}  // namespace

void AppModel::start()
{
    // Watchers come first, so changes made while the start-up previews run are already seen.
    rewatch();
    // The guard keeps a second start() from adding a second schedule timer.
    if (!ticker_) {
        ticker_ = new QTimer(this);
        ticker_->setInterval(options_.scheduleInterval);
        connect(ticker_, &QTimer::timeout, this, &AppModel::runSchedules);
        ticker_->start();
    }
    // The loop walks a copy, so it stays valid if the list changes while previews are starting.
    for (const SyncPair& pair : std::vector<SyncPair>(pairs_)) {
        if (pair.hasBothFolders()) preview(pair.id);
    }
}

void AppModel::rewatch()
{
    installWatcherPoster();
    // Every old watcher is dropped first, so a pair that stopped watching or lost a folder is left
    // without one.
    watchers_.clear();
    for (const SyncPair& pair : std::vector<SyncPair>(pairs_)) {
        const bool wanted = pair.watch && pair.hasBothFolders();
        if (!wanted) {
            setWatchIncomplete(pair.id, false);
            continue;
        }
        // Events are posted, so they can arrive after the model is gone; the QPointer turns them
        // into no-ops then.
        QPointer<AppModel> self(this);
        const QUuid id = pair.id;
        auto watcher = FolderWatcher::create(watchedFolders(pair), options_.watcherLatency, [self, id] {
            if (self) self->filesChanged(id);
        });
        // A watcher that could not be made, or that misses some folders,
        // leaves changes unnoticed: the pair's state says so.
        setWatchIncomplete(id, !watcher || !watcher->isComplete());
        if (watcher) watchers_[id] = std::move(watcher);
    }
}

void AppModel::setWatchIncomplete(const QUuid& id, bool incomplete)
{
    // The early return means an unchanged flag creates no runtime entry and sends no
    // runtimeChanged signal.
    if (state(id).watchIncomplete == incomplete) return;
    changeRuntime(id, true, [&](PairRuntime& entry) { entry.watchIncomplete = incomplete; });
}

void AppModel::filesChanged(const QUuid& id)
{
    if (auto watcher = watchers_.find(id); watcher != watchers_.end())
        setWatchIncomplete(id, !watcher->second->isComplete());

    const PairRuntime current = state(id);
    // Events during a run, or before quietUntil (which syncEnded sets), are ignored, so a sync's
    // own writes do not set off another sync.
    if (now() <= current.quietUntil || current.isBusy()) return;

    // Each event restarts the delay: with events every second and a 2,000 ms changeDelay, one sync
    // starts 2 s after the last event.
    if (QTimer* pending = debounce_.take(id)) {
        pending->stop();
        pending->deleteLater();
    }
    auto* delayed = new QTimer(this);
    delayed->setSingleShot(true);
    delayed->setInterval(options_.changeDelay);
    connect(delayed, &QTimer::timeout, this, [this, id] { sync(id, changesTrigger); });
    debounce_.insert(id, delayed);
    delayed->start();
}

void AppModel::runSchedules()
{
    const Timestamp moment = now();
    for (const SyncPair& pair : std::vector<SyncPair>(pairs_)) {
        if (pair.schedule == Schedule::off || !pair.hasBothFolders()) continue;
        // A pair that never synced is due at once. For example, a last sync at t=1000 with an
        // hourly schedule is due at t=4600 and is caught on the first tick after that, so it runs
        // at most one scheduleInterval late.
        const Timestamp due = pair.lastSync.value_or(distantPast) + static_cast<double>(seconds(pair.schedule));
        if (moment >= due) sync(pair.id, scheduleTrigger);
    }
}

}  // namespace kolvar
