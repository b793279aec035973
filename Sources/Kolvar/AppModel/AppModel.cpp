#include "AppModel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>

#include "Executor/SyncEngine.h"
#include "FileSystem/FileSystem.h"
#include "FolderWatcher/FolderWatcher.h"

namespace kolvar {

namespace {

std::optional<QString> pathOrNone(const QString& path)
{
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QUuid> uuid(const QString& text) { return idFromText(text.toStdString()); }

std::string diskPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

AppModel::AppModel(QObject* parent) : AppModel(Options{}, parent) {}

AppModel::AppModel(Options options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      fileSystem_(options_.fileSystem ? options_.fileSystem : &FileSystem::standard()),
      store_(options_.supportDir.isEmpty() ? supportDir() : options_.supportDir, *fileSystem_)
{
    qRegisterMetaType<kolvar::SyncResult>();
    store_.setReadOnly(options_.readOnly);
    loading_ = true;
    setPairs(store_.load());
    loading_ = false;
    if (!pairs_.empty()) selection_ = pairs_.front().id;
}

AppModel::~AppModel()
{
    for (const auto& task : std::as_const(tasks_)) task->cancelled->store(true);
    watchers_.clear();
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

PairRuntime AppModel::state(const QUuid& id) const { return runtime_.value(id); }

QList<QUuid> AppModel::findPairs(const QString& nameOrId) const
{
    if (auto id = uuid(nameOrId); id && indexOf(*id) >= 0) return {*id};
    QList<QUuid> found;
    for (const SyncPair& pair : pairs_) {
        if (pair.name == nameOrId) found.append(pair.id);
    }
    return found;
}

bool AppModel::isWatching(const QUuid& id) const { return watchers_.count(id) > 0; }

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
    if (foldersChanged || before.watch != after.watch) rewatch();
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
    if (runtime_.remove(id) > 0) emit runtimeChanged(id);
    removeBaseline(id);
    if (selection_ == id) setSelection(pairs_.empty() ? std::nullopt : std::optional<QUuid>(pairs_.front().id));
    rewatch();
}

void AppModel::cancel(const QUuid& id)
{
    if (auto task = tasks_.value(id)) task->cancelled->store(true);
}

void AppModel::changeRuntime(const QUuid& id, bool create, const std::function<void(PairRuntime&)>& change)
{
    auto found = runtime_.find(id);
    if (found == runtime_.end()) {
        if (!create) return;
        found = runtime_.insert(id, PairRuntime{});
    }
    change(*found);
    emit runtimeChanged(id);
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

// --- For views -------------------------------------------------------------------

QString AppModel::selectionText() const { return selection_ ? idText(*selection_) : QString(); }

void AppModel::setSelectionText(const QString& id) { setSelection(uuid(id)); }

QString AppModel::newPair() { return idText(addPair()); }

void AppModel::deletePair(const QString& id)
{
    if (auto pairId = uuid(id)) deletePair(*pairId);
}

void AppModel::cancel(const QString& id)
{
    if (auto pairId = uuid(id)) cancel(*pairId);
}

void AppModel::preview(const QString& id)
{
    if (auto pairId = uuid(id)) preview(*pairId);
}

void AppModel::sync(const QString& id, const QString& trigger)
{
    if (auto pairId = uuid(id)) sync(*pairId, trigger);
}

void AppModel::setName(const QString& id, const QString& name)
{
    if (auto pairId = uuid(id)) update(*pairId, [&](SyncPair& pair) { pair.name = name; });
}

void AppModel::setMode(const QString& id, const QString& mode)
{
    auto pairId = uuid(id);
    auto newMode = syncModeFromText(mode.toStdString());
    if (pairId && newMode) update(*pairId, [&](SyncPair& pair) { pair.mode = *newMode; });
}

void AppModel::setLeftPath(const QString& id, const QString& path)
{
    if (auto pairId = uuid(id)) update(*pairId, [&](SyncPair& pair) { pair.leftPath = pathOrNone(path); });
}

void AppModel::setRightPath(const QString& id, const QString& path)
{
    if (auto pairId = uuid(id)) update(*pairId, [&](SyncPair& pair) { pair.rightPath = pathOrNone(path); });
}

void AppModel::swapFolders(const QString& id)
{
    if (auto pairId = uuid(id)) update(*pairId, [](SyncPair& pair) { std::swap(pair.leftPath, pair.rightPath); });
}

void AppModel::addExclude(const QString& id, const QString& pattern)
{
    const QString trimmed = pattern.trimmed();
    auto pairId = uuid(id);
    auto current = pairId ? pair(*pairId) : std::nullopt;
    if (trimmed.isEmpty() || !current || current->excludes.contains(trimmed)) return;
    update(*pairId, [&](SyncPair& edited) { edited.excludes.append(trimmed); });
}

void AppModel::removeExclude(const QString& id, const QString& pattern)
{
    if (auto pairId = uuid(id)) update(*pairId, [&](SyncPair& pair) { pair.excludes.removeAll(pattern); });
}

void AppModel::setWatch(const QString& id, bool watch)
{
    if (auto pairId = uuid(id)) update(*pairId, [&](SyncPair& pair) { pair.watch = watch; });
}

void AppModel::setUseTrash(const QString& id, bool useTrash)
{
    if (auto pairId = uuid(id)) update(*pairId, [&](SyncPair& pair) { pair.useTrash = useTrash; });
}

void AppModel::setSchedule(const QString& id, int value)
{
    auto pairId = uuid(id);
    auto schedule = scheduleFromSeconds(value);
    if (pairId && schedule) update(*pairId, [&](SyncPair& pair) { pair.schedule = *schedule; });
}

void AppModel::movePair(int from, int to)
{
    const int count = pairCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
    std::vector<SyncPair> moved = pairs_;
    auto first = moved.begin();
    if (from < to) {
        std::rotate(first + from, first + from + 1, first + to + 1);
    } else {
        std::rotate(first + to, first + from, first + from + 1);
    }
    setPairs(std::move(moved));
}

}  // namespace kolvar
