/*
 * Lists pairs for views by keeping only their ids in the model's order; each data() call reads the
 * pair and its runtime state from the model. pairsChanged compares the new id list with the old
 * one. It first tries to explain the difference as one insertion or removal, then as one move, and
 * resets the list only when neither fits. runtimeChanged refreshes a single row. The status text
 * goes through a formatter that can be replaced.
 */
#include "PairListModel.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>

#include "AppModel.h"

namespace kolvar {

namespace {

// Timestamps are seconds and may be fractional; for example, 1.5 becomes 1500 ms.
QDateTime dateTime(Timestamp seconds) { return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0)); }

std::vector<QUuid> idsOf(const std::vector<SyncPair>& pairs)
{
    std::vector<QUuid> ids;
    ids.reserve(pairs.size());
    for (const SyncPair& pair : pairs) ids.push_back(pair.id);
    return ids;
}

}  // namespace

PairListModel::PairListModel(AppModel& model, QObject* parent)
    : QAbstractListModel(parent), model_(model), ids_(idsOf(model.pairs()))
{
    ago_ = [](Timestamp seconds) { return QLocale().toString(dateTime(seconds), QLocale::ShortFormat); };
    connect(&model_, &AppModel::pairsChanged, this, &PairListModel::pairsChanged);
    connect(&model_, &AppModel::runtimeChanged, this, &PairListModel::runtimeChanged);
}

void PairListModel::setAgoFormatter(PairStatus::AgoFormatter formatter)
{
    ago_ = std::move(formatter);
    // Only the status text depends on the formatter, so only StatusRole is refreshed, and only
    // when there are rows.
    if (!ids_.empty()) emit dataChanged(index(0), index(rowCount() - 1), {StatusRole});
}

int PairListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: no row has children.
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

int PairListModel::rowOf(const QUuid& id) const
{
    auto found = std::find(ids_.begin(), ids_.end(), id);
    return found == ids_.end() ? -1 : static_cast<int>(found - ids_.begin());
}

int PairListModel::rowOf(const QString& id) const
{
    // Text that does not parse as an id gives -1, like an unknown id.
    auto parsed = idFromText(id.toStdString());
    return parsed ? rowOf(*parsed) : -1;
}

// Brings the rows in line with the model's list: one added, removed or
// moved pair keeps the other rows (and a view's state for them); anything
// else resets. Data of every row is refreshed.
void PairListModel::pairsChanged()
{
    const std::vector<QUuid> now = idsOf(model_.pairs());
    // Every row's data is sent out again even when the order is the same, because a pair's
    // settings may have changed without the list changing.
    if (now != ids_) {
        if (!insertOrRemove(now) && !move(now)) {
            beginResetModel();
            ids_ = now;
            endResetModel();
        }
    }
    if (!ids_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
}

int PairListModel::firstDifference(const std::vector<QUuid>& now) const
{
    // Gives the length of the shared prefix; for example, [A,B,C] against [A,C] gives 1.
    std::size_t row = 0;
    while (row < ids_.size() && row < now.size() && ids_[row] == now[row]) ++row;
    return static_cast<int>(row);
}

bool PairListModel::insertOrRemove(const std::vector<QUuid>& now)
{
    const int row = firstDifference(now);
    // When the lists differ by one id, that id sits at the first difference. For example, old
    // [A,B] and new [A,X,B] give row 1, and without(now) gives [A,B]. For an id added at the end,
    // the row equals the old size.
    auto without = [row](std::vector<QUuid> ids) {
        ids.erase(ids.begin() + row);
        return ids;
    };
    if (now.size() == ids_.size() + 1 && without(now) == ids_) {
        beginInsertRows({}, row, row);
        ids_ = now;
        endInsertRows();
        return true;
    }
    if (ids_.size() == now.size() + 1 && without(ids_) == now) {
        beginRemoveRows({}, row, row);
        ids_ = now;
        endRemoveRows();
        return true;
    }
    return false;
}

bool PairListModel::move(const std::vector<QUuid>& now)
{
    // A move keeps the count. Since the lists differ, `row` is within range.
    if (now.size() != ids_.size()) return false;
    const int row = firstDifference(now);
    auto moved = [this](int from, int to) {
        std::vector<QUuid> ids = ids_;
        QUuid id = ids[static_cast<std::size_t>(from)];
        ids.erase(ids.begin() + from);
        ids.insert(ids.begin() + to, id);
        return ids;
    };
    // Either the row at the first difference went down, or a later row came up to it.
    const int down = static_cast<int>(std::find(now.begin(), now.end(), ids_[static_cast<std::size_t>(row)]) - now.begin());
    const int up = rowOf(now[static_cast<std::size_t>(row)]);
    for (auto [from, to] : {std::pair{row, down}, std::pair{up, row}}) {
        if (from < 0 || to >= static_cast<int>(now.size()) || from == to || moved(from, to) != now) continue;
        // Qt takes the row before which the moved row lands in the old list, so a move down passes
        // to + 1; for example, 1 to 3 passes 4.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        ids_ = now;
        endMoveRows();
        return true;
    }
    return false;
}

void PairListModel::runtimeChanged(const QUuid& id)
{
    const int row = rowOf(id);
    // A pair that is not listed is ignored.
    if (row >= 0) emit dataChanged(index(row), index(row));
}

QVariant PairListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const QUuid id = ids_[static_cast<std::size_t>(index.row())];
    const auto found = model_.pair(id);
    // A pair removed from the model before the list caught up gives no data.
    if (!found) return {};
    const SyncPair& pair = *found;
    const PairRuntime state = model_.state(id);  // a cheap copy: the plan is shared

    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return pair.name;
    case IdRole: return idText(pair.id);
    case LeftPathRole: return pair.leftPath.value_or(QString());
    case RightPathRole: return pair.rightPath.value_or(QString());
    case HasBothFoldersRole: return pair.hasBothFolders();
    // toText gives a string_view, which is read as Latin-1.
    case ModeRole: return QString::fromLatin1(toText(pair.mode).data(), static_cast<qsizetype>(toText(pair.mode).size()));
    case ExcludesRole: return pair.excludes;
    case UseTrashRole: return pair.useTrash;
    case WatchRole: return pair.watch;
    case ScheduleRole: return static_cast<int>(seconds(pair.schedule));
    case ScheduleLabelRole: return label(pair.schedule);
    case LastSyncRole: return pair.lastSync ? dateTime(*pair.lastSync) : QDateTime();
    case HistoryCountRole: return static_cast<int>(pair.history.size());
    case PhaseRole: return toText(state.phase);
    case BusyRole: return state.isBusy();
    // Progress is capped at 1 and is 0 before the first report.
    case ProgressRole: return state.progress ? std::min(1.0, state.progress->fraction()) : 0.0;
    case ErrorRole: return state.error.value_or(QString());
    case HeldBackRole: return state.heldBack ? static_cast<int>(*state.heldBack) : -1;
    case HasPlanRole: return state.plan.has_value();
    case ChangeCountRole: return state.plan ? static_cast<int>(state.plan->changes.size()) : 0;
    case WatchIncompleteRole: return state.watchIncomplete;
    case StatusRole: return PairStatus::text(pair, state, ago_);
    case StatusKindRole: return static_cast<int>(PairStatus::kind(pair, state));
    default: return {};
    }
}

QHash<int, QByteArray> PairListModel::roleNames() const
{
    // These are the names QML uses; IdRole is shown as "pairId".
    return {
        {IdRole, "pairId"},
        {NameRole, "name"},
        {LeftPathRole, "leftPath"},
        {RightPathRole, "rightPath"},
        {HasBothFoldersRole, "hasBothFolders"},
        {ModeRole, "mode"},
        {ExcludesRole, "excludes"},
        {UseTrashRole, "useTrash"},
        {WatchRole, "watch"},
        {ScheduleRole, "schedule"},
        {ScheduleLabelRole, "scheduleLabel"},
        {LastSyncRole, "lastSync"},
        {HistoryCountRole, "historyCount"},
        {PhaseRole, "phase"},
        {BusyRole, "busy"},
        {ProgressRole, "progress"},
        {ErrorRole, "error"},
        {HeldBackRole, "heldBack"},
        {HasPlanRole, "hasPlan"},
        {ChangeCountRole, "changeCount"},
        {WatchIncompleteRole, "watchIncomplete"},
        {StatusRole, "status"},
        {StatusKindRole, "statusKind"},
    };
}

}  // namespace kolvar
