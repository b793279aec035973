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
    if (change.kind == Change::Kind::remove) return {};
    if (change.permissionsOnly) return QStringLiteral("Permissions");
    if (change.isDirectory) return QStringLiteral("Folder");
    return NumberText::bytes(change.bytes);
}

}  // namespace kolvar::app
