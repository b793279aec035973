#include "AppModel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>

#include "Executor/SyncEngine.h"
#include "FileSystem/FileSystem.h"
#include "PairAutomation.h"
#include "PairRuntimes.h"

namespace kolvar {

namespace {

std::optional<QUuid> uuid(const QString& text) { return idFromText(text.toStdString()); }

std::string diskPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

AppModel::AppModel(QObject* parent) : AppModel(Options{}, parent) {}

AppModel::AppModel(Options options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      fileSystem_(options_.fileSystem ? options_.fileSystem : &FileSystem::standard()),
      store_(options_.supportDir.isEmpty() ? supportDir() : options_.supportDir, *fileSystem_),
      runtimes_(new PairRuntimes(this)),
      automation_(new PairAutomation(*this, *runtimes_,
                                     {options_.scheduleInterval, options_.changeDelay, options_.watcherLatency}))
{
    qRegisterMetaType<kolvar::SyncResult>();
    connect(runtimes_, &PairRuntimes::changed, this, &AppModel::runtimeChanged);
    store_.setReadOnly(options_.readOnly);
    loading_ = true;
    setPairs(store_.load());
    loading_ = false;
    if (!pairs_.empty()) selection_ = pairs_.front().id;
}

AppModel::~AppModel()
{
    for (SyncRun* run : std::as_const(runs_)) run->cancel();
    automation_->stop();
    // Engine work posts back to this object; it must be over before the
    // object goes. Results still queued are dropped with the object.
    pool_.waitForDone();
}

AppModel& AppModel::shared()
{
    static AppModel* instance = new AppModel();
    return *instance;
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

// --- Store ---------------------------------------------------------------------

void AppModel::storePairs()
{
    if (loading_) return;
    // A failed write is dropped: the list stays in memory and the next change
    // writes all of it again.
    store_.save(pairs_);
}

void AppModel::setPairs(std::vector<SyncPair> pairs)
{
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
    const int index = indexOf(id);
    if (index < 0) return;
    SyncPair& stored = pairs_[static_cast<std::size_t>(index)];
    const SyncPair before = stored;
    edit(stored);
    const SyncPair after = stored;  // `stored` may move once signals run.
    storePairs();
    emit pairsChanged();

    const bool foldersChanged = before.leftPath != after.leftPath || before.rightPath != after.rightPath;
    if (foldersChanged || before.watch != after.watch) automation_->rewatch();
    if (foldersChanged || before.mode != after.mode) {
        // The baseline describes the old folders or mode; planning against it
        // could take a missing file for a removal.
        removeBaseline(id);
        preview(id);
    } else if (before.excludes != after.excludes) {
        preview(id);
    }
}

void AppModel::deletePair(const QUuid& id)
{
    cancel(id);
    const auto end = std::remove_if(pairs_.begin(), pairs_.end(), [&](const SyncPair& pair) { return pair.id == id; });
    pairs_.erase(end, pairs_.end());
    storePairs();
    emit pairsChanged();
    runtimes_->remove(id);
    removeBaseline(id);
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
    automation_->start();
    for (const SyncPair& pair : std::vector<SyncPair>(pairs_)) {
        if (pair.hasBothFolders()) preview(pair.id);
    }
}

std::optional<SyncResult> AppModel::syncAndWait(const QUuid& id, const QString& trigger)
{
    std::optional<SyncResult> result;
    QEventLoop loop;
    auto connection = connect(this, &AppModel::syncFinished, &loop, [&](const SyncResult& ended) {
        if (ended.pairId != id) return;
        result = ended;
        loop.quit();
    });
    if (sync(id, trigger)) loop.exec();
    disconnect(connection);
    return result;
}

}  // namespace kolvar
