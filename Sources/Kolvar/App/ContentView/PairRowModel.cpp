/*
 * Wraps the app model's pair list in an identity proxy that adds four roles: the mode symbol, the
 * dot tone, and whether each folder is set. It also hands the selection and the pair operations to
 * QML as one singleton. The list words each status with Format::ago against the shared Clock, and
 * each clock tick makes the views re-read the status role. AppModel's signals are relayed as
 * countChanged, selectionChanged and selectedStateChanged, so the selection properties and the
 * sync and compare switches follow renames, moves and runtime changes.
 */
#include "ContentView/PairRowModel.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "ContentView/ModeSymbol.h"
#include "ContentView/StatusDot.h"
#include "KolvarApp/ShellTexts.h"
#include "PairView/PairHeaderRules.h"
#include "Theme/Clock.h"
#include "Theme/Format.h"
#include "FolderPath.h"

namespace kolvar::app {

namespace {
PairRowModel* sharedRows = nullptr;
}

PairRowModel::PairRowModel(AppModel& model, QObject* parent)
    : QIdentityProxyModel(parent), model_(model), list_(std::make_unique<PairListModel>(model))
{
    // The formatter reads the clock and the locale on every call, so a re-read after a tick words
    // the same date afresh.
    list_->setAgoFormatter([](Timestamp date) { return Format::ago(date, Clock::shared().now(), Format::userLocale()); });
    setSourceModel(list_.get());

    // The added roles follow the same pair and state as the list's own.
    connect(list_.get(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                // The proxy already forwards the list's own signal, and an empty role list there
                // covers every role. Only a named list needs this second signal for the added
                // roles, which derive from the same pair.
                if (!roles.isEmpty()) emit dataChanged(mapFromSource(first), mapFromSource(last), {DotToneRole, ModeSymbolRole, HasLeftRole, HasRightRole});
            });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(this, signal, this, &PairRowModel::countChanged);
    }
    connect(this, &QAbstractItemModel::modelReset, this, &PairRowModel::countChanged);
    // Also sent on pairsChanged, because canSyncAll shares countChanged and can change when a
    // folder is set with no row added or removed.
    connect(&model_, &AppModel::pairsChanged, this, &PairRowModel::countChanged);
    // A rename or a move changes what the selection shows.
    connect(&model_, &AppModel::pairsChanged, this, &PairRowModel::selectionChanged);
    connect(&model_, &AppModel::selectionChanged, this, &PairRowModel::selectionChanged);
    // Every selection change also re-evaluates canSyncSelected and canCompareSelected.
    connect(this, &PairRowModel::selectionChanged, this, &PairRowModel::selectedStateChanged);
    connect(&model_, &AppModel::runtimeChanged, this, [this](const QUuid& id) {
        // Runtime changes of pairs other than the selected one are ignored.
        if (model_.selection() == id) emit selectedStateChanged();
    });

    connect(&Clock::shared(), &Clock::ticked, this, &PairRowModel::refreshStatuses);
}

PairRowModel& PairRowModel::shared()
{
    // Made on first use and parented to the app model, unless setShared put one in place earlier.
    if (!sharedRows) sharedRows = new PairRowModel(AppModel::shared(), &AppModel::shared());
    return *sharedRows;
}

void PairRowModel::setShared(PairRowModel* rows)
{
    sharedRows = rows;
}

PairRowModel* PairRowModel::create(QQmlEngine*, QJSEngine*)
{
    // C++ ownership keeps the QML engine from deleting the singleton it is handed.
    QJSEngine::setObjectOwnership(&shared(), QJSEngine::CppOwnership);
    return &shared();
}

bool PairRowModel::canSyncAll(const std::vector<SyncPair>& pairs)
{
    return std::any_of(pairs.begin(), pairs.end(), [](const SyncPair& pair) { return pair.hasBothFolders(); });
}

int PairRowModel::dropRow(int from, qreal offset, qreal rowHeight, int rows)
{
    // No rows, or a row height that is not positive, leaves the row where it started.
    if (rows <= 0 || rowHeight <= 0) return from;
    const int steps = static_cast<int>(std::lround(offset / rowHeight));
    // From row 2 with offset 70 and height 40, 1.75 rounds to 2 steps and gives row 4, clamped to
    // the last row; an offset of 20 is exactly half and rounds to 1 step.
    return std::clamp(from + steps, 0, rows - 1);
}

std::optional<SyncPair> PairRowModel::pairAt(const QModelIndex& index) const
{
    const auto id = QUuid::fromString(QIdentityProxyModel::data(index, PairListModel::IdRole).toString());
    return model_.pair(id);
}

QVariant PairRowModel::data(const QModelIndex& index, int role) const
{
    // Roles other than the four added ones pass straight to the proxy.
    switch (role) {
    case ModeSymbolRole:
    case DotToneRole:
    case HasLeftRole:
    case HasRightRole: break;
    default: return QIdentityProxyModel::data(index, role);
    }
    const auto pair = pairAt(index);
    if (!pair) return {};
    switch (role) {
    case ModeSymbolRole: return ModeSymbol::of(pair->mode);
    case DotToneRole: return static_cast<int>(StatusDot::color(*pair, model_.state(pair->id)));
    case HasLeftRole: return pair->leftPath.has_value();
    case HasRightRole: return pair->rightPath.has_value();
    }
    return {};
}

QHash<int, QByteArray> PairRowModel::roleNames() const
{
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names[ModeSymbolRole] = "modeSymbol";
    names[DotToneRole] = "dotTone";
    names[HasLeftRole] = "hasLeft";
    names[HasRightRole] = "hasRight";
    return names;
}

int PairRowModel::selectedIndex() const
{
    return list_->rowOf(model_.selectionText());
}

std::optional<SyncPair> PairRowModel::selectedPair() const
{
    const auto selected = model_.selection();
    return selected ? model_.pair(*selected) : std::nullopt;
}

QString PairRowModel::selectedName() const
{
    const auto pair = selectedPair();
    return pair ? pair->name : QString();
}

QString PairRowModel::selectedLeftPath() const
{
    const auto pair = selectedPair();
    return pair ? pair->leftPath.value_or(QString()) : QString();
}

QString PairRowModel::selectedRightPath() const
{
    const auto pair = selectedPair();
    return pair ? pair->rightPath.value_or(QString()) : QString();
}

bool PairRowModel::canSyncSelected() const
{
    const auto pair = selectedPair();
    // Both switches are off while another process owns the store; compare also waits while the
    // pair is busy.
    return pair && !model_.storeOwned() && PairHeaderRules::canSync(*pair, model_.state(pair->id).phase);
}

bool PairRowModel::canCompareSelected() const
{
    const auto pair = selectedPair();
    return pair && !model_.storeOwned() && PairHeaderRules::canCompare(*pair) && !model_.state(pair->id).isBusy();
}

QString PairRowModel::deleteTitle(const QString& id) const
{
    const auto pair = model_.pair(QUuid::fromString(id));
    return ShellTexts::deleteTitle(pair ? pair->name : QString());
}

QString PairRowModel::deleteMessage() const
{
    return ShellTexts::deleteMessage();
}

QString PairRowModel::windowTitle(const std::optional<SyncPair>& selected)
{
    return ShellTexts::windowTitle(selected.has_value(), selected ? selected->name : QString());
}

void PairRowModel::chooseSource(const QString& id, const QUrl& folder)
{
    if (folder.isLocalFile()) model_.setLeftPath(id, folderpath::fromLocalUrl(folder));
}

void PairRowModel::chooseDestination(const QString& id, const QUrl& folder)
{
    if (folder.isLocalFile()) model_.setRightPath(id, folderpath::fromLocalUrl(folder));
}

void PairRowModel::refreshStatuses()
{
    // Only the status role of every row is re-read, and nothing is signalled while the list is
    // empty.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {PairListModel::StatusRole});
}

}  // namespace kolvar::app
