#include "AppModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QTimer>
#include <algorithm>

#include "Executor/SyncEngine.h"
#include "FileSystem/FileSystem.h"
#include "PairAutomation.h"
#include "PairRuntimes.h"
#include "StoreOwnership.h"
#include "FolderPath.h"

namespace kolvar {

namespace {

std::optional<QUuid> uuid(const QString& text) { return idFromText(text.toStdString()); }

std::string diskPath(const QString& path) { return folderpath::toBytes(path); }

}  // namespace

AppModel::AppModel(QObject* parent) : AppModel(Options{}, parent) {}

AppModel::AppModel(Options options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      fileSystem_(options_.fileSystem ? options_.fileSystem : &FileSystem::standard()),
      store_(options_.supportDir.isEmpty() ? supportDir() : options_.supportDir, *fileSystem_),
      runtimes_(new PairRuntimes(this)),
      automation_(new PairAutomation(*this, *runtimes_,
                                     {options_.scheduleInterval, options_.changeDelay, options_.quietWindow,
                                      options_.watcherLatency, options_.folderCheckInterval, options_.clock})),
      pool_(new QThreadPool)
{
    qRegisterMetaType<kolvar::SyncResult>();
    connect(runtimes_, &PairRuntimes::changed, this, &AppModel::runtimeChanged);
    store_.setReadOnly(options_.readOnly);
    if (options_.claimStore) {
        ownership_ = new StoreOwnership(store_.supportDir(), options_.claimRetry, this);
        if (!ownership_->claim()) store_.setReadOnly(true);
        connect(ownership_, &StoreOwnership::ownerChanged, this, &AppModel::storeOwnerChanged);
        connect(ownership_, &StoreOwnership::taken, this, &AppModel::storeTaken);
    }
    loading_ = true;
    setPairs(store_.load());
    loading_ = false;
    if (!pairs_.empty()) selection_ = pairs_.front().id;
    noteStoreProblem();
    watchStore();
}

AppModel::~AppModel()
{
    shutdown();
    // Engine work posts back to the runs, children of this object; it must
    // be over before they go, or they stay (see shutdown()).
    if (pool_->activeThreadCount() == 0) delete pool_;
}

void AppModel::shutdown()
{
    if (shuttingDown_) return;
    shuttingDown_ = true;
    automation_->stop();
    delete rereadTimer_;
    rereadTimer_ = nullptr;
    for (SyncRun* run : std::as_const(runs_)) {
        run->skipRescan();
        run->cancel();
    }
    // Each run's steps come back as queued calls: deliver them here, so that
    // a run that finished applying is recorded before the model goes.
    QDeadlineTimer deadline(options_.shutdownWait);
    while (!runs_.isEmpty() && !deadline.hasExpired()) {
        pool_->waitForDone(20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    if (runs_.isEmpty() && pool_->waitForDone(static_cast<int>(deadline.remainingTime()))) return;
    // Engine work that did not stop in time keeps its run objects and the
    // pool; they are let go rather than destroyed under it.
    qWarning("Kolvar: %lld runs did not stop in time; leaving them to end on their own",
             static_cast<long long>(runs_.size()));
    for (SyncRun* run : std::as_const(runs_)) {
        run->disconnect(this);
        run->setParent(nullptr);
    }
    runs_.clear();
}

namespace {

AppModel* sharedModel = nullptr;

}  // namespace

void AppModel::setShared(AppModel* model) { sharedModel = model; }

AppModel& AppModel::shared()
{
    if (!sharedModel) {
        qWarning("Kolvar: no SharedModel was made in main(); this model is never shut down");
        sharedModel = new AppModel();
    }
    return *sharedModel;
}

QString AppModel::supportDir() { return PairStore::standardSupportDir(); }

// --- Reading -----------------------------------------------------------------

int AppModel::indexOf(const QUuid& id) const
{
    auto found = std::find_if(pairs_.begin(), pairs_.end(), [&](const SyncPair& pair) { return pair.id == id; });
    return found == pairs_.end() ? -1 : static_cast<int>(found - pairs_.begin());
}

std::optional<SyncPair> AppModel::pair(const QUuid& id) const
{
    int index = indexOf(id);
    if (index < 0) return std::nullopt;
    return pairs_[static_cast<std::size_t>(index)];
}

PairRuntime AppModel::state(const QUuid& id) const { return runtimes_->state(id); }

QList<QUuid> AppModel::findPairs(const QString& nameOrId) const
{
    if (auto id = uuid(nameOrId); id && indexOf(*id) >= 0) return {*id};
    QList<QUuid> found;
    for (const SyncPair& pair : pairs_) {
        if (pair.name == nameOrId) found.append(pair.id);
    }
    return found;
}

bool AppModel::isWatching(const QUuid& id) const { return automation_->isWatching(id); }

bool AppModel::isAutomationSettled(const QUuid& id) const { return automation_->isSettled(id); }

bool AppModel::owesBaseline(const QUuid& id) const
{
    const auto current = pair(id);
    if (!current || current->mode != SyncMode::twoWay) return false;
    ItemInfo info;
    return !fileSystem_->details(Place::ofPath(diskPath(baselinePath(id))), info);
}

// --- Store ---------------------------------------------------------------------

bool AppModel::storeOwned() const { return ownership_ && !ownership_->isOwned(); }

QString AppModel::storeOwnerNotice() const
{
    return storeOwned() ? StoreOwnership::notice(ownership_->owner()) : QString();
}

bool AppModel::canEdit() const { return !storeOwned(); }

void AppModel::storeTaken()
{
    store_.setReadOnly(options_.readOnly);
    adoptPairs(store_.load());
    noteStoreProblem();
    watchStore();
    if (startRequested_) start();
}

void AppModel::watchStore()
{
    if (store_.isReadOnly() || rereadTimer_ || shuttingDown_) return;
    rereadTimer_ = new QTimer(this);
    rereadTimer_->setSingleShot(true);
    rereadTimer_->setInterval(options_.storeRereadDelay);
    connect(rereadTimer_, &QTimer::timeout, this, &AppModel::reloadStore);
    // "pairs.json" is replaced by renaming, by this model and by most
    // editors, so the folder is watched rather than the file. This model's
    // own writes read back as no change.
    auto* watcher = new QFileSystemWatcher(this);
    watcher->addPath(store_.supportDir());
    connect(watcher, &QFileSystemWatcher::directoryChanged, rereadTimer_, qOverload<>(&QTimer::start));
    connect(watcher, &QFileSystemWatcher::fileChanged, rereadTimer_, qOverload<>(&QTimer::start));
}

void AppModel::reloadStore()
{
    if (store_.isReadOnly()) return;
    PairStore::Reread reread = store_.reread();
    switch (reread.change) {
    case PairStore::DiskChange::none: return;
    case PairStore::DiskChange::changed:
        setStoreProblem(QString());
        adoptPairs(std::move(reread.pairs));
        return;
    case PairStore::DiskChange::unreadable:
        // The file was set aside (or could not be); what this model holds
        // is all that is left of the pairs, so it is written again.
        noteStoreProblem();
        store_.save(pairs_);
        return;
    }
}

void AppModel::adoptPairs(std::vector<SyncPair> pairs)
{
    const std::vector<SyncPair> before = pairs_;
    loading_ = true;
    setPairs(std::move(pairs));
    loading_ = false;
    // A pair edited by hand is followed up as an edit made here is.
    for (const SyncPair& earlier : before) {
        if (auto now = pair(earlier.id); now && *now != earlier) followEdit(earlier, *now);
    }
    for (const QUuid& id : runtimes_->ids()) {
        if (indexOf(id) >= 0) continue;
        cancel(id);
        runtimes_->remove(id);
    }
    if (!selection_ || indexOf(*selection_) < 0)
        setSelection(pairs_.empty() ? std::nullopt : std::optional<QUuid>(pairs_.front().id));
    if (automation_->isStarted()) automation_->rewatch();
}

void AppModel::noteStoreProblem()
{
    if (store_.isReadOnly()) return;
    if (!store_.canSave()) {
        setStoreProblem(tr("\u201Cpairs.json\u201D could not be read, nor set aside; no change to the pairs is saved "
                           "until it is mended or removed."));
    } else if (const auto& path = store_.setAsidePath()) {
        // Where the file went wrong, so that a hand edit can be mended.
        if (const auto& why = store_.problem())
            setStoreProblem(tr("\u201Cpairs.json\u201D could not be read (%1); it was kept as \u201C%2\u201D.")
                                .arg(QString::fromStdString(*why), *path));
        else
            setStoreProblem(tr("\u201Cpairs.json\u201D could not be read; it was kept as \u201C%1\u201D.").arg(*path));
    }
}

void AppModel::setStoreProblem(const QString& problem)
{
    if (problem == storeProblem_) return;
    storeProblem_ = problem;
    emit storeProblemChanged();
}

void AppModel::storePairs()
{
    if (loading_) return;
    // A failed write is dropped: the list stays in memory and the next change
    // writes all of it again.
    store_.save(pairs_);
}

void AppModel::setPairs(std::vector<SyncPair> pairs)
{
    if (!loading_ && !canEdit()) return;
    const bool changed = pairs != pairs_;
    pairs_ = std::move(pairs);
    storePairs();
    if (changed) emit pairsChanged();
}

void AppModel::removeBaseline(const QUuid& id)
{
    (void)fileSystem_->removeTree(Place::ofPath(diskPath(baselinePath(id))));
}

std::optional<SyncEngine> AppModel::engine(const SyncPair& pair) const
{
    if (!pair.hasBothFolders()) return std::nullopt;
    std::vector<std::string> excludes;
    excludes.reserve(static_cast<std::size_t>(pair.excludes.size()));
    for (const QString& pattern : pair.excludes) excludes.push_back(pattern.toStdString());
    return SyncEngine(diskPath(*pair.leftPath), diskPath(*pair.rightPath), pair.mode, std::move(excludes),
                      pair.useTrash, diskPath(baselinePath(pair.id)), *fileSystem_);
}

// --- Editing -------------------------------------------------------------------

void AppModel::setSelection(std::optional<QUuid> id)
{
    if (id == selection_) return;
    selection_ = id;
    emit selectionChanged();
}

QUuid AppModel::addPair(const std::optional<QString>& left, const std::optional<QString>& right)
{
    if (!canEdit()) return {};
    reloadStore();
    SyncPair pair = SyncPair::make(left, right);
    const QUuid id = pair.id;
    pairs_.push_back(std::move(pair));
    storePairs();
    emit pairsChanged();
    setSelection(id);
    return id;
}

void AppModel::update(const QUuid& id, const std::function<void(SyncPair&)>& edit)
{
    if (!canEdit()) return;
    reloadStore();
    const int index = indexOf(id);
    if (index < 0) return;
    SyncPair& stored = pairs_[static_cast<std::size_t>(index)];
    const SyncPair before = stored;
    edit(stored);
    const SyncPair after = stored;  // `stored` may move once signals run.
    storePairs();
    emit pairsChanged();

    followEdit(before, after);
}

void AppModel::followEdit(const SyncPair& before, const SyncPair& after)
{
    const QUuid& id = after.id;
    const bool foldersChanged = before.leftPath != after.leftPath || before.rightPath != after.rightPath;
    const bool modeChanged = before.mode != after.mode;
    // The baseline describes the old folders or mode; planning against it
    // could take a missing file for a removal. It goes before the watchers
    // follow, as a new watch checks the pair at once.
    if (foldersChanged || modeChanged) removeBaseline(id);
    // The watched folders follow the mode: a two-way pair is watched on
    // both sides, a one-way pair on its source.
    if (foldersChanged || modeChanged || before.watch != after.watch) automation_->rewatch();
    if (foldersChanged || modeChanged || before.excludes != after.excludes) preview(id);
}

void AppModel::deletePair(const QUuid& id)
{
    if (!canEdit()) return;
    reloadStore();
    cancel(id);
    const auto end = std::remove_if(pairs_.begin(), pairs_.end(), [&](const SyncPair& pair) { return pair.id == id; });
    pairs_.erase(end, pairs_.end());
    storePairs();
    emit pairsChanged();
    runtimes_->remove(id);
    removeBaseline(id);
    heldScans_.remove(id);
    if (selection_ == id) setSelection(pairs_.empty() ? std::nullopt : std::optional<QUuid>(pairs_.front().id));
    automation_->rewatch();
}

void AppModel::cancel(const QUuid& id)
{
    if (SyncRun* run = runs_.value(id)) run->cancel();
}

void AppModel::changeRuntime(const QUuid& id, bool create, const std::function<void(PairRuntime&)>& change)
{
    runtimes_->change(id, create, change);
}

// --- Automation ------------------------------------------------------------------

void AppModel::start()
{
    startRequested_ = true;
    if (storeOwned() || shuttingDown_) return;
    automation_->start();
    for (const SyncPair& pair : std::vector<SyncPair>(pairs_)) {
        if (pair.hasBothFolders()) preview(pair.id);
    }
}

std::optional<SyncResult> AppModel::syncAndWait(const QUuid& id, const QString& trigger, ManyRemovals many)
{
    std::optional<SyncResult> result;
    QEventLoop loop;
    auto connection = connect(this, &AppModel::syncFinished, &loop, [&](const SyncResult& ended) {
        if (ended.pairId != id) return;
        result = ended;
        loop.quit();
    });
    if (sync(id, trigger, std::nullopt, many)) loop.exec();
    disconnect(connection);
    return result;
}

}  // namespace kolvar
