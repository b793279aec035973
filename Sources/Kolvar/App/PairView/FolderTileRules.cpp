/*
 * Builds the texts a folder tile shows and decides which folder a drop selects. It formats totals
 * and paths, and for a drop it asks the standard file system whether the dropped local path is a
 * directory.
 */
#include "PairView/FolderTileRules.h"

#include <QFileInfo>

#include "PairView/NumberText.h"
#include "Words.h"
#include "SyncPair.h"
#include "FolderPath.h"
#include "FileSystem/FileSystem.h"

namespace kolvar::app {

QString FolderTileRules::summary(const TreeTotals* totals)
{
    if (!totals) return {};
    // Joins the plural-aware file count and the byte text with a middle dot.
    return QString::fromStdString(words::count("{n, plural, one {# file} other {# files}}", totals->files)) +
           QStringLiteral(" \u00B7 ") + NumberText::bytes(totals->bytes);
}

QString FolderTileRules::folderName(const QString& path)
{
    return folderpath::displayText(lastPathComponent(path));
}

QString FolderTileRules::displayPath(const QString& path, const QString& home)
{
    // With no home or a home of "/", the path is shown as is. Without this, the path "/" would
    // match the home and read "~".
    if (home.isEmpty() || home == QStringLiteral("/")) return folderpath::displayText(path);
    if (path == home) return QStringLiteral("~");
    // Matching home plus "/" keeps "/Users/ab" from matching home "/Users/a". With home
    // "/Users/a", the path "/Users/a/Docs" gives mid "/Docs" and so "~/Docs".
    if (path.startsWith(home + QLatin1Char('/'))) return QLatin1Char('~') + folderpath::displayText(path.mid(home.size()));
    return folderpath::displayText(path);
}

QString FolderTileRules::tooltip(const std::optional<QString>& path)
{
    if (!path) return tr("Choose a folder");
    return tr("%1\nClick to choose a different folder").arg(folderpath::displayText(*path));
}

std::optional<QString> FolderTileRules::droppedFolder(const QList<QUrl>& urls)
{
    // Only the first URL is considered, and it must be local.
    if (urls.isEmpty() || !urls.first().isLocalFile()) return std::nullopt;
    const QString path = folderpath::fromLocalUrl(urls.first());
    // A link to a folder counts, as choosing it in a chooser would.
    if (!FileSystem::standard().isDirectory(folderpath::toBytes(path))) return std::nullopt;
    // A URL of a folder may end in "/"; the pair stores the path without it.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) return path.chopped(1);
    // A root path of "/" stays as it is, because the size check above never chops it.
    return path;
}

}  // namespace kolvar::app
