/*
 * Gives each SyncMode a card title, symbol and description, and exposes the same texts to QML
 * keyed by the mode's stored text. The QString overloads parse that text through forText and defer
 * to the SyncMode ones, so an unknown text gives empty strings.
 */
#include "PairView/ModePresentation.h"

#include "ContentView/ModeSymbol.h"

namespace kolvar::app {

namespace {

template <typename Text>
QString forText(const QString& mode, Text text)
{
    // A text that does not parse to a mode gives an empty string rather than any mode's text.
    const auto parsed = syncModeFromText(mode.toStdString());
    return parsed ? text(*parsed) : QString();
}

}  // namespace

QString ModePresentation::title(SyncMode mode)
{
    switch (mode) {
    case SyncMode::mirror: return tr("Mirror");
    case SyncMode::update: return tr("Update");
    case SyncMode::twoWay: return tr("Two-way");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

QString ModePresentation::symbol(SyncMode mode)
{
    // The sidebar's mode tile shows the same symbol.
    return ModeSymbol::of(mode);
}

QString ModePresentation::description(SyncMode mode)
{
    switch (mode) {
    case SyncMode::mirror:
        return tr("The destination becomes an exact copy. Anything extra goes to the Trash.");
    case SyncMode::update: return tr("Copies new and newer files across. Never removes anything.");
    case SyncMode::twoWay: return tr("Edits, additions and removals flow both ways.");
    }
    return {};
}

QStringList ModePresentation::modes()
{
    QStringList modes;
    // The list follows allSyncModes in order, each mode as its stored text.
    for (SyncMode mode : allSyncModes) modes << QString::fromLatin1(toText(mode));
    return modes;
}

QString ModePresentation::title(const QString& mode)
{
    // The lambda picks the SyncMode overload. Passing `title` by name here would be ambiguous
    // between the two overloads.
    return forText(mode, [](SyncMode parsed) { return title(parsed); });
}

QString ModePresentation::symbol(const QString& mode)
{
    return forText(mode, [](SyncMode parsed) { return symbol(parsed); });
}

QString ModePresentation::description(const QString& mode)
{
    return forText(mode, [](SyncMode parsed) { return description(parsed); });
}

}  // namespace kolvar::app
