#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>
#include <vector>

#include "PairView/ChangesCardRules.h"

namespace kolvar::app {

// The changes card's counters as rows. New counts of the same tiles change
// the rows in place, so that the digits can roll to the new numbers; a tile
// that comes or goes rebuilds them. Main thread only.
class StatTileModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by PairScreen")

public:
    enum Role {
        ToneRole = Qt::UserRole + 1,  // int, a DotTone
        LabelRole,                    // QString
        ValueRole,                    // qlonglong
        ValueTextRole,                // QString, in the locale's digits
    };
    Q_ENUM(Role)

    explicit StatTileModel(QObject* parent = nullptr);

    void setTiles(std::vector<ChangesCardRules::StatTile> tiles);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<ChangesCardRules::StatTile> tiles_;
};

}  // namespace kolvar::app
