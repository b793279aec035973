/*
 * Exposes a plan's changes, then its unstorable items, as list rows, each group capped by
 * ChangesCardRules::visibleRows. The model keeps only a pointer to the plan, the mode and the
 * show-all flag, and recomputes row counts from them on every call, so each change to plan_ or
 * showAll_ must sit inside the matching reset, insert or remove notifications, or views will hold
 * stale row counts.
 */
#include "PairView/ChangeListModel.h"

#include "PairView/ChangePresentation.h"
#include "PairView/ChangesCardRules.h"

namespace kolvar::app {

ChangeListModel::ChangeListModel(QObject* parent) : QAbstractListModel(parent) {}

void ChangeListModel::setPlan(const SyncPlan* plan, SyncMode mode, bool samePlan)
{
    // A different plan may differ in any row, so the whole model is reset.
    if (!samePlan) {
        beginResetModel();
        plan_ = plan;
        mode_ = mode;
        endResetModel();
        return;
    }
    // With the same changes the pointer is swapped silently, since every row reads the same data;
    // only the arrow depends on the mode, so only ArrowRole is announced, for all rows.
    plan_ = plan;
    if (mode_ != mode) {
        mode_ = mode;
        if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {ArrowRole});
    }
}

void ChangeListModel::setShowAll(bool showAll)
{
    if (showAll_ == showAll) return;
    if (leftOutCount() > 0) {
        // Rows of both lists come and go: the list is made again.
        beginResetModel();
        showAll_ = showAll;
        endResetModel();
        emit showAllChanged();
        return;
    }
    // With no unstorable rows only the tail of the change rows moves: with 30 changes, turning
    // show-all on goes from 8 rows to 30 and inserts rows 8 to 29. The flag changes between begin
    // and end, so views see the old count before and the new one after.
    const int before = rowCount();
    const int after = static_cast<int>(ChangesCardRules::visibleRows(changeCount(), showAll));
    if (after > before) beginInsertRows({}, before, after - 1);
    if (after < before) beginRemoveRows({}, after, before - 1);
    showAll_ = showAll;
    if (after > before) endInsertRows();
    if (after < before) endRemoveRows();
    emit showAllChanged();
}

int ChangeListModel::changeRows() const { return static_cast<int>(ChangesCardRules::visibleRows(changeCount(), showAll_)); }

int ChangeListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    return changeRows() + static_cast<int>(ChangesCardRules::visibleRows(leftOutCount(), showAll_));
}

QVariant ChangeListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // Rows past the change rows index the unstorable list: with 8 change rows, row 8 is
    // unstorable[0].
    if (index.row() >= changeRows()) {
        const UnstorableItem& item = plan_->unstorable[static_cast<std::size_t>(index.row() - changeRows())];
        switch (role) {
        case PathRole: return QString::fromStdString(item.path + " — " + item.text());
        case SymbolRole: return QStringLiteral("exclamationmark.circle.fill");
        case ToneRole: return static_cast<int>(DotTone::muted);
        case ItemSymbolRole: return QStringLiteral("doc");
        case ArrowRole: return QString();
        case SizeRole: return tr("left out");
        }
        return {};
    }
    const Change& change = plan_->changes[static_cast<std::size_t>(index.row())];
    switch (role) {
    case PathRole: return ChangePresentation::rowText(change);
    case SymbolRole: return ChangePresentation::symbol(change.kind);
    case ToneRole: return static_cast<int>(ChangePresentation::tone(change.kind));
    case ItemSymbolRole: return ChangePresentation::itemSymbol(change);
    case ArrowRole: return ChangePresentation::arrowSymbol(change, mode_);
    case SizeRole: return ChangePresentation::sizeText(change);
    }
    return {};
}

QHash<int, QByteArray> ChangeListModel::roleNames() const
{
    return {{PathRole, "path"},   {SymbolRole, "symbol"}, {ToneRole, "tone"},
            {ItemSymbolRole, "itemSymbol"}, {ArrowRole, "arrow"}, {SizeRole, "size"}};
}

}  // namespace kolvar::app
