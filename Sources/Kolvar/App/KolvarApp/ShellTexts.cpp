#include "KolvarApp/ShellTexts.h"

namespace kolvar::app {

QString ShellTexts::windowTitle(bool showsPair, const QString& pairName)
{
    if (!showsPair || pairName.trimmed().isEmpty()) return QStringLiteral("Kolvar");
    return pairName;
}

QString ShellTexts::trayNote(bool trayAvailable)
{
    if (trayAvailable)
        return QStringLiteral("Pairs keep syncing on their schedule and when files change while Kolvar is in the tray.");
    return QStringLiteral(
        "This desktop has no tray to hold Kolvar's icon, so the switch has no effect: closing the main window quits "
        "Kolvar.");
}

}  // namespace kolvar::app
