#include "PairAutomation.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <mutex>
#include <utility>

#include "AppModel.h"
#include "FolderWatcher/FolderWatcher.h"
#include "FolderWatcher/WatchBatch.h"
#include "PairRuntimes.h"
#include "FolderPath.h"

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
    std::vector<std::string> folders{folderpath::toBytes(*pair.leftPath)};
    if (pair.mode == SyncMode::twoWay) folders.push_back(folderpath::toBytes(*pair.rightPath));
    return folders;
}

std::vector<std::optional<FolderIdentity>> identities(const std::vector<std::string>& folders)
{
    std::vector<std::optional<FolderIdentity>> found;
    for (const std::string& folder : folders) found.push_back(folderIdentity(folder));
    return found;
}

void deleteAll(QHash<QUuid, QTimer*>& timers)
{
    for (QTimer* timer : std::as_const(timers)) delete timer;
    timers.clear();
}

}  // namespace

PairAutomation::PairAutomation(AppModel& model, PairRuntimes& runtimes, Timing timing)
    : QObject(&model),
      model_(model),
      runtimes_(runtimes),
      timing_(timing),
      rules_({timing_.changeDelay, timing_.quietWindow}, timing_.clock)
{
    connect(&model_, &AppModel::previewFinished, this, &PairAutomation::previewed);
    folderCheck_.setInterval(timing_.folderCheckInterval);
    connect(&folderCheck_, &QTimer::timeout, this, &PairAutomation::lookForFolders);
}

PairAutomation::~PairAutomation() = default;

void PairAutomation::start()
{
    if (!ticker_) {
        ticker_ = new QTimer(this);
        ticker_->setInterval(timing_.scheduleInterval);
        connect(ticker_, &QTimer::timeout, this, &PairAutomation::runSchedules);
        ticker_->start();
        folderCheck_.start();
        // What changed while nothing ran is not known to any watcher: each
        // pair watched already is checked now, as rewatch() checks each one
        // it starts to watch.
        std::vector<QUuid> watched;
        for (const auto& entry : watchers_) watched.push_back(entry.first);
        for (const QUuid& id : watched) check(id);
    }
    rewatch();
}

void PairAutomation::stop()
{
    watchers_.clear();
    gathered_.clear();
    deleteAll(debounce_);
    deleteAll(checks_);
    checking_.clear();
    delete ticker_;
    ticker_ = nullptr;
    folderCheck_.stop();
}

void PairAutomation::rewatch()
{
    installWatcherPoster();
    // A pair still watched over the same folders keeps its watcher, and
    // with it what it gathered: watching a large tree again costs time,
    // and a new watcher cannot say what changed before it. The folders
    // follow the mode: a two-way pair is watched on both sides.
    std::map<QUuid, Watch> kept;
    for (const SyncPair& pair : model_.pairs()) {
        const auto watched = watchers_.find(pair.id);
        if (watched != watchers_.end() && pair.watch && pair.hasBothFolders() &&
            watched->second.folders == watchedFolders(pair))
            kept.insert(watchers_.extract(watched));
    }
    watchers_ = std::move(kept);
    for (const SyncPair& pair : std::vector<SyncPair>(model_.pairs())) {
        if (watchers_.contains(pair.id)) continue;
        if (pair.watch && pair.hasBothFolders()) {
            watch(pair);
            // A new watch cannot tell what changed before it, under these
            // settings or while nothing ran: look once.
            if (isStarted()) check(pair.id);
        } else {
            setWatchIncomplete(pair.id, false);
            setFolderAway(pair.id, false);
        }
    }
}

void PairAutomation::watch(const SyncPair& pair)
{
    QPointer<PairAutomation> self(this);
    const QUuid id = pair.id;
    Watch made;
    made.folders = watchedFolders(pair);
    made.identities = identities(made.folders);
    made.watcher = FolderWatcher::create(made.folders, timing_.watcherLatency, [self, id](const WatchBatch& batch) {
        if (self) self->filesChanged(id, batch);
    });
    // What changed while no watcher looked is unknown.
    gathered_[id] = Gathered{{}, false};
    // A watcher that could not be made, or that misses some folders, leaves
    // changes unnoticed: the pair's state says so.
    setWatchIncomplete(id, !made.watcher || !made.watcher->isComplete());
    setFolderAway(id, folderPresence(made.identities, made.identities) == FolderPresence::away);
    if (made.watcher) watchers_[id] = std::move(made);
}

void PairAutomation::setWatchIncomplete(const QUuid& id, bool incomplete)
{
    if (runtimes_.state(id).watchIncomplete == incomplete) return;
    runtimes_.change(id, true, [&](PairRuntime& entry) { entry.watchIncomplete = incomplete; });
}

void PairAutomation::setFolderAway(const QUuid& id, bool away)
{
    if (runtimes_.state(id).folderAway == away) return;
    runtimes_.change(id, true, [&](PairRuntime& entry) { entry.folderAway = away; });
}

void PairAutomation::filesChanged(const QUuid& id, const WatchBatch& batch)
{
    // Beyond this many folders, a scan costs about what re-listing them does.
    constexpr std::size_t mostFolders = 20000;
    Gathered& gathered = gathered_[id];
    if (!batch.describable) gathered.describable = false;
    if (gathered.describable) {
        for (const WatchBatch::Folder& folder : batch.folders) gathered.folders[folder.path] |= folder.wholeTree;
        if (gathered.folders.size() > mostFolders) gathered = Gathered{{}, false};
    }

    if (auto watched = watchers_.find(id); watched != watchers_.end())
        setWatchIncomplete(id, !watched->second.watcher->isComplete());

    const AutomationRules::Step step = rules_.afterChange(activity(id));
    if (step.kind == AutomationRules::Step::Kind::check) {
        checkAfterQuiet(id);
        return;
    }
    if (QTimer* pending = debounce_.take(id)) {
        pending->stop();
        pending->deleteLater();
    }
    auto* delayed = new QTimer(this);
    delayed->setSingleShot(true);
    delayed->setInterval(step.after);
    connect(delayed, &QTimer::timeout, this, [this, id] {
        if (QTimer* fired = debounce_.take(id)) fired->deleteLater();
        startChangeRun(id, true);
    });
    debounce_.insert(id, delayed);
    delayed->start();
}

AutomationRules::Activity PairAutomation::activity(const QUuid& id) const
{
    const PairRuntime current = runtimes_.state(id);
    return {current.isBusy(), current.quietUntil};
}

bool PairAutomation::isSettled(const QUuid& id) const
{
    return !debounce_.contains(id) && !checks_.contains(id) && !checking_.contains(id);
}

void PairAutomation::checkAfterQuiet(const QUuid& id)
{
    QTimer*& timer = checks_[id];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, id] { checkIfQuiet(id); });
    }
    if (!timer->isActive()) timer->start(rules_.checkAfter(activity(id)));
}

void PairAutomation::checkIfQuiet(const QUuid& id)
{
    if (QTimer* timer = checks_.take(id)) timer->deleteLater();
    check(id);
}

void PairAutomation::check(const QUuid& id)
{
    if (rules_.checkAfter(activity(id)) > std::chrono::milliseconds::zero()) {
        checkAfterQuiet(id);
        return;
    }
    if (QTimer* pending = checks_.take(id)) pending->deleteLater();
    checking_.insert(id);
    if (!startChangeRun(id, false)) checking_.remove(id);
}

void PairAutomation::scanStarting(const QUuid& id)
{
    if (const auto gathered = gathered_.find(id); gathered != gathered_.end()) gathered->second = Gathered{};
}

std::optional<std::vector<ChangedFolder>> PairAutomation::takeChanges(const QUuid& id)
{
    Gathered gathered = std::exchange(gathered_[id], Gathered{});
    if (!gathered.describable) return std::nullopt;
    std::vector<ChangedFolder> folders;
    folders.reserve(gathered.folders.size());
    for (auto& [path, wholeTree] : gathered.folders) folders.push_back({path, wholeTree});
    return folders;
}

bool PairAutomation::startChangeRun(const QUuid& id, bool syncing)
{
    const Gathered kept = gathered_[id];
    std::optional<std::vector<ChangedFolder>> changes = takeChanges(id);
    const bool started = syncing ? model_.sync(id, AppModel::changesTrigger, std::move(changes))
                                 : model_.preview(id, std::move(changes));
    if (started) return true;
    // Whatever came in meanwhile joins what was kept.
    Gathered& gathered = gathered_[id];
    gathered.describable = gathered.describable && kept.describable;
    for (const auto& [path, wholeTree] : kept.folders) gathered.folders[path] |= wholeTree;
    return false;
}

void PairAutomation::previewed(const QUuid& id)
{
    if (!checking_.remove(id)) return;
    const PairRuntime current = runtimes_.state(id);
    if (AutomationRules::checkSyncs(current.plan.has_value(), current.plan && !current.plan->isEmpty(), model_.owesBaseline(id)))
        startChangeRun(id, true);
}

void PairAutomation::lookForFolders()
{
    std::vector<QUuid> returned;
    for (auto& [id, watched] : watchers_) {
        const std::vector<std::optional<FolderIdentity>> current = identities(watched.folders);
        const FolderPresence presence = folderPresence(watched.identities, current);
        setFolderAway(id, presence == FolderPresence::away);
        if (presence == FolderPresence::returned) returned.push_back(id);
        // A folder seen missing is never the watched one again, even should
        // its successor get the same inode number.
        for (std::size_t index = 0; index < current.size(); ++index) {
            if (!current[index]) watched.identities[index].reset();
        }
    }
    // A folder that is back (or was made again) is another folder to the
    // system: the old watch sees nothing there. Watch it again, and check
    // the pair for what changed while it was away.
    for (const QUuid& id : returned) {
        watchers_.erase(id);
        if (auto pair = model_.pair(id)) watch(*pair);
        checkAfterQuiet(id);
    }
    lookForUnwatchedFolders();
}

void PairAutomation::lookForUnwatchedFolders()
{
    for (const SyncPair& pair : std::vector<SyncPair>(model_.pairs())) {
        if (!pair.hasBothFolders() || watchers_.contains(pair.id)) continue;
        const PairRuntime state = runtimes_.state(pair.id);
        if (!state.folderMissing || state.isBusy()) continue;
        // Back: what the screen says about the missing folder is out of
        // date, so the pair is compared again (which syncs nothing).
        if (folderIdentity(folderpath::toBytes(*pair.leftPath)) && folderIdentity(folderpath::toBytes(*pair.rightPath)))
            model_.preview(pair.id);
    }
}

void PairAutomation::runSchedules()
{
    for (const SyncPair& pair : std::vector<SyncPair>(model_.pairs())) {
        if (pair.hasBothFolders() && rules_.scheduleDue(pair.schedule, pair.lastSync))
            model_.sync(pair.id, AppModel::scheduleTrigger);
    }
}

}  // namespace kolvar
