/*
 * Holds the changes card's counter tiles as list rows for QML. setTiles compares the new tiles
 * with the held ones by kind and label, position by position. If they match, it updates only the
 * rows whose tile differs and signals just the value roles; any other sequence resets the whole
 * model. data maps each role to a field of the tile, taking the tone through ChangePresentation
 * and the text through NumberText.
 */
#include "PairView/StatTileModel.h"

#include "PairView/ChangePresentation.h"
#include "PairView/NumberText.h"

namespace kolvar::app {

StatTileModel::StatTileModel(QObject* parent) : QAbstractListModel(parent) {}

void StatTileModel::setTiles(std::vector<ChangesCardRules::StatTile> tiles)
{
    const bool sameTiles = tiles.size() == tiles_.size() &&
                           std::equal(tiles.begin(), tiles.end(), tiles_.begin(), [](const auto& a, const auto& b) {
                               return a.kind == b.kind && a.label == b.label;
                           });
    if (!sameTiles) {
        beginResetModel();
        tiles_ = std::move(tiles);
        endResetModel();
        return;
    }
    // Example: held [added 3, removed 1] and given [added 5, removed 1] signal only row 0; tone
    // and label stay valid because kind and label are unchanged.
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (tiles_[i] == tiles[i]) continue;
        tiles_[i] = tiles[i];
        emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)), {ValueRole, ValueTextRole});
    }
}

int StatTileModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(tiles_.size());
}

QVariant StatTileModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& tile = tiles_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case ToneRole: return static_cast<int>(ChangePresentation::tone(tile.kind));
    case LabelRole: return tile.label;
    case ValueRole: return static_cast<qlonglong>(tile.value);
    case ValueTextRole: return NumberText::integer(tile.value);
    }
    return {};
}

QHash<int, QByteArray> StatTileModel::roleNames() const
{
    return {{ToneRole, "tone"}, {LabelRole, "label"}, {ValueRole, "value"}, {ValueTextRole, "valueText"}};
}

}  // namespace kolvar::app
