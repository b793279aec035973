#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>

#include "Models/SyncMode.h"
#include "Models/SyncPlan.h"

namespace kolvar::app {

// The planned changes of the changes card, in plan order, as rows for a
// list view, followed by a row for each item a side's drive cannot hold
// (SyncPlan::unstorable: "a:b.txt — can't be stored on exFAT: ':'", sized
// "left out"). It never holds more rows of either than the card shows (8, or
// 2000 with "show all"), whatever the plan's size, and it reads the plan in
// place rather than copying it. Main thread only.
class ChangeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by PairScreen")
    Q_PROPERTY(bool showAll READ showAll WRITE setShowAll NOTIFY showAllChanged)

public:
    enum Role {
        PathRole = Qt::UserRole + 1,  // QString, relative to the pair's folders
        SymbolRole,                   // QString, the kind's symbol
        ToneRole,                     // int, a DotTone: the kind's colour
        ItemSymbolRole,               // QString, folder or document
        ArrowRole,                    // QString, "" outside two-way mode
        SizeRole,                     // QString, the size column
    };
    Q_ENUM(Role)

    explicit ChangeListModel(QObject* parent = nullptr);

    // Shows `plan` (none: no rows). The plan must stay valid, at this
    // address, until the next call. `samePlan` says its changes are those of
    // the last call, so that the rows stay as they are (and a list keeps its
    // place) when only the plan's storage or the mode changed.
    void setPlan(const SyncPlan* plan, SyncMode mode, bool samePlan);
    bool showAll() const { return showAll_; }
    void setShowAll(bool showAll);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void showAllChanged();

private:
    std::size_t changeCount() const { return plan_ ? plan_->changes.size() : 0; }
    std::size_t leftOutCount() const { return plan_ ? plan_->unstorable.size() : 0; }
    int changeRows() const;

    const SyncPlan* plan_ = nullptr;
    SyncMode mode_ = SyncMode::mirror;
    bool showAll_ = false;
};

}  // namespace kolvar::app
