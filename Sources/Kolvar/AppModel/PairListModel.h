#pragma once

#include <QAbstractListModel>
#include <QUuid>
#include <vector>

#include "PairStatus.h"

namespace kolvar {

class AppModel;

// The pairs of an AppModel as a list for views: one row per pair in the
// model's order, with the pair's settings and its runtime state as roles.
// Rows are inserted, removed and moved as the model's list changes, and a
// row's data changes with its pair or its runtime state. Read-only: edits go
// through the AppModel's operations. Main thread only.
class PairListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,  // QString, upper-case id
        NameRole,                   // QString
        LeftPathRole,               // QString, "" when not chosen
        RightPathRole,              // QString, "" when not chosen
        HasBothFoldersRole,         // bool
        ModeRole,                   // QString: "mirror", "update", "twoWay"
        ExcludesRole,               // QStringList
        UseTrashRole,               // bool
        WatchRole,                  // bool
        ScheduleRole,               // int seconds: 0, 900, 3600, 86400
        ScheduleLabelRole,          // QString: "Never", "Every hour", ...
        LastSyncRole,               // QDateTime, invalid when never synced
        HistoryCountRole,           // int
        PhaseRole,                  // QString: "idle", "scanning", "syncing"
        BusyRole,                   // bool
        ProgressRole,               // double 0...1, 0 before the first report
        ErrorRole,                  // QString, "" when none
        HeldBackRole,               // int removals held back, -1 when none
        HasPlanRole,                // bool
        ChangeCountRole,            // int, 0 without a plan
        WatchIncompleteRole,        // bool: some folders go unwatched
        StatusRole,                 // QString, PairStatus::text
        StatusKindRole,             // int, PairStatus::Kind
    };
    Q_ENUM(Role)

    explicit PairListModel(AppModel& model, QObject* parent = nullptr);

    // Formats "synced {ago}" in the status; the default shows the local
    // date and time in the locale's short form.
    void setAgoFormatter(PairStatus::AgoFormatter formatter);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of a pair, -1 when it is not listed.
    Q_INVOKABLE int rowOf(const QString& id) const;

private:
    void pairsChanged();
    void runtimeChanged(const QUuid& id);
    int rowOf(const QUuid& id) const;
    int firstDifference(const std::vector<QUuid>& now) const;
    bool insertOrRemove(const std::vector<QUuid>& now);
    bool move(const std::vector<QUuid>& now);

    AppModel& model_;
    std::vector<QUuid> ids_;
    PairStatus::AgoFormatter ago_;
};

}  // namespace kolvar
