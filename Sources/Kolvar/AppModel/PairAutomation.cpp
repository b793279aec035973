#include "PairAutomation.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <mutex>

#include "AppModel.h"
#include "FolderWatcher/FolderWatcher.h"
#include "PairRuntimes.h"

namespace kolvar {

namespace {

// Watchers hand their events to the main thread through the application's
// event queue.
void installWatcherPoster()
{
    static std::once_flag once;
    std::call_once(once, [] {
        FolderWatcher::setPoster([](std::function<void()> task) {
            if (auto* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
        });
    });
}

std::vector<std::string> watchedFolders(const SyncPair& pair)
{
    std::vector<std::string> folders{QFile::encodeName(*pair.leftPath).toStdString()};
    if (pair.mode == SyncMode::twoWay) folders.push_back(QFile::encodeName(*pair.rightPath).toStdString());
    return folders;
}

}  // namespace

PairAutomation::PairAutomation(AppModel& model, PairRuntimes& runtimes, Timing timing)
    : QObject(&model), model_(model), runtimes_(runtimes), timing_(timing)
{
}

PairAutomation::~PairAutomation() = default;

void PairAutomation::start()
{
    rewatch();
    if (ticker_) return;
    ticker_ = new QTimer(this);
    ticker_->setInterval(timing_.scheduleInterval);
    connect(ticker_, &QTimer::timeout, this, &PairAutomation::runSchedules);
    ticker_->start();
}

void PairAutomation::stop()
{
    watchers_.clear();
    for (QTimer* pending : std::as_const(debounce_)) delete pending;
    debounce_.clear();
    delete ticker_;
    ticker_ = nullptr;
}

void PairAutomation::rewatch()
{
    installWatcherPoster();
    watchers_.clear();
    for (const SyncPair& pair : std::vector<SyncPair>(model_.pairs())) {
        const bool wanted = pair.watch && pair.hasBothFolders();
        if (!wanted) {
            setWatchIncomplete(pair.id, false);
            continue;
        }
        QPointer<PairAutomation> self(this);
        const QUuid id = pair.id;
        auto watcher = FolderWatcher::create(watchedFolders(pair), timing_.watcherLatency, [self, id] {
            if (self) self->filesChanged(id);
        });
        // A watcher that could not be made, or that misses some folders,
        // leaves changes unnoticed: the pair's state says so.
        setWatchIncomplete(id, !watcher || !watcher->isComplete());
        if (watcher) watchers_[id] = std::move(watcher);
    }
}

void PairAutomation::setWatchIncomplete(const QUuid& id, bool incomplete)
{
    if (runtimes_.state(id).watchIncomplete == incomplete) return;
    runtimes_.change(id, true, [&](PairRuntime& entry) { entry.watchIncomplete = incomplete; });
}

void PairAutomation::filesChanged(const QUuid& id)
{
    if (auto watcher = watchers_.find(id); watcher != watchers_.end())
        setWatchIncomplete(id, !watcher->second->isComplete());

    const PairRuntime current = runtimes_.state(id);
    if (now() <= current.quietUntil || current.isBusy()) return;

    if (QTimer* pending = debounce_.take(id)) {
        pending->stop();
        pending->deleteLater();
    }
    auto* delayed = new QTimer(this);
    delayed->setSingleShot(true);
    delayed->setInterval(timing_.changeDelay);
    connect(delayed, &QTimer::timeout, this, [this, id] { model_.sync(id, AppModel::changesTrigger); });
    debounce_.insert(id, delayed);
    delayed->start();
}

void PairAutomation::runSchedules()
{
    const Timestamp moment = now();
    for (const SyncPair& pair : std::vector<SyncPair>(model_.pairs())) {
        if (pair.schedule == Schedule::off || !pair.hasBothFolders()) continue;
        const Timestamp due = pair.lastSync.value_or(distantPast) + static_cast<double>(seconds(pair.schedule));
        if (moment >= due) model_.sync(pair.id, AppModel::scheduleTrigger);
    }
}

}  // namespace kolvar
