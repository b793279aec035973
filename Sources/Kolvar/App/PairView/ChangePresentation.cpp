/*
 * Maps a Change and the sync mode to the tone, symbol names and text the changes card shows; each
 * function reads only its arguments. Text goes through tr, while symbol names are fixed strings.
 */
#include "PairView/ChangePresentation.h"

#include "PairView/NumberText.h"

namespace kolvar::app {

DotTone ChangePresentation::tone(Change::Kind kind)
{
    switch (kind) {
    case Change::Kind::add: return DotTone::added;
    case Change::Kind::update: return DotTone::accent;
    case Change::Kind::remove: return DotTone::removed;
    case Change::Kind::conflict: return DotTone::conflict;
    }
    // Reached only when kind holds a value that none of the cases name.
    return DotTone::muted;
}

QString ChangePresentation::symbol(Change::Kind kind)
{
    switch (kind) {
    case Change::Kind::add: return QStringLiteral("plus.circle.fill");
    case Change::Kind::update: return QStringLiteral("arrow.triangle.2.circlepath.circle.fill");
    case Change::Kind::remove: return QStringLiteral("trash.circle.fill");
    case Change::Kind::conflict: return QStringLiteral("exclamationmark.triangle.fill");
    }
    return {};
}

QString ChangePresentation::itemSymbol(const Change& change)
{
    return change.isDirectory ? QStringLiteral("folder.fill") : QStringLiteral("doc");
}

QString ChangePresentation::arrowSymbol(const Change& change, SyncMode mode)
{
    if (mode != SyncMode::twoWay) return {};
    return change.target == Side::right ? QStringLiteral("arrow.right") : QStringLiteral("arrow.left");
}

QString ChangePresentation::sizeText(const Change& change)
{
    // The order matters: a removal shows nothing even when it is a folder or permissions-only, and
    // a permissions-only change shows "Permissions" before any folder label or byte count.
    if (change.kind == Change::Kind::remove) return {};
    if (change.permissionsOnly) return tr("Permissions");
    if (change.isDirectory) return tr("Folder");
    return NumberText::bytes(change.bytes);
}

QString ChangePresentation::rowText(const Change& change)
{
    const QString path = QString::fromStdString(change.path);
    // The sides as the sentences below name them.
    const auto sideName = [](Side side) { return side == Side::left ? tr("left") : tr("right"); };
    // The winner is the change's source side and the loser its target, the side the change writes
    // to.
    const QString winner = sideName(change.source());
    const QString loser = sideName(change.target);
    switch (change.winning) {
    // Without a winning reason the row is just the path; each other reason appends a sentence
    // naming the winning side and why.
    case Change::Winning::none: return path;
    case Change::Winning::newer:
        return tr("%1 \u2014 the %2 copy wins (newer); the %3 one is kept as a conflict copy").arg(path, winner, loser);
    case Change::Winning::sameTime:
        return tr("%1 \u2014 the %2 copy wins (same time); the %3 one is kept as a conflict copy")
            .arg(path, winner, loser);
    case Change::Winning::folder:
        return tr("%1 \u2014 the %2 folder wins; the %3 file is kept as a conflict copy").arg(path, winner, loser);
    }
    // Reached only when winning holds a value that none of the cases name.
    return path;
}

}  // namespace kolvar::app
