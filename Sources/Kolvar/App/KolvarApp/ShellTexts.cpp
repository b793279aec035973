/*
 * Builds the shell's user-facing texts that depend on state. Each is a static function of its
 * arguments, translated through tr. The named delete question is the exception: it is built by
 * words::format.
 */
#include "KolvarApp/ShellTexts.h"

#include "Words.h"

namespace kolvar::app {

QString ShellTexts::windowTitle(bool showsPair, const QString& pairName)
{
    // A name that is only whitespace counts as blank, so "  " gives "Kolvar".
    if (!showsPair || pairName.trimmed().isEmpty()) return QStringLiteral("Kolvar");
    return pairName;
}

QString ShellTexts::trayNote(bool trayAvailable)
{
    if (trayAvailable)
        return tr("Pairs keep syncing on their schedule and when files change while Kolvar is in the tray.");
    return tr("This desktop has no tray to hold Kolvar's icon, so the switch has no effect: closing the main window "
              "quits Kolvar.");
}

QString ShellTexts::loginNote(bool trayAvailable)
{
    if (trayAvailable) return tr("Kolvar starts in the tray, without a window, and keeps your pairs in sync.");
    return tr("This desktop has no tray, so Kolvar starts with no window and no icon and keeps your pairs in sync "
              "out of sight. Open Kolvar from your applications to see it.");
}

QString ShellTexts::deleteTitle(const QString& pairName)
{
    if (pairName.trimmed().isEmpty()) return tr("Delete this pair?");
    // The name is inserted by words::format, between curly quotes, rather than through tr.
    return QString::fromStdString(
        words::format("Delete \u201C{name}\u201D?", {{"name", pairName.toStdString()}}));
}

QString ShellTexts::deleteMessage()
{
    return tr("Kolvar stops syncing these folders and forgets the pair and its history. Both folders and everything "
              "in them stay where they are.");
}

QString ShellTexts::nameProblem(const QString& name)
{
    // An empty QString means the name is acceptable; "" and "  " both get the problem text.
    return name.trimmed().isEmpty() ? tr("A pair needs a name.") : QString();
}

}  // namespace kolvar::app
