#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "Models/FileEntry.h"

namespace kolvar::app {

// The texts of a folder tile and the drop it accepts. Pure functions, except
// that a drop asks the file system whether the item is a folder.
class FolderTileRules {
    Q_DECLARE_TR_FUNCTIONS(FolderTileRules)

public:
    // Nothing before the first scan; otherwise "{files} files · {bytes}",
    // counting files only (folders have no size of their own).
    static QString summary(const TreeTotals* totals);

    // The last component of the path: the name the tile shows in bold.
    static QString folderName(const QString& path);
    // The path with the home folder written as "~".
    static QString displayPath(const QString& path, const QString& home);
    // The whole path, which the tile may show shortened, and what a click
    // does; "Choose a folder" without one.
    static QString tooltip(const std::optional<QString>& path);

    // The folder a drop chooses: the first dropped item's local path when
    // that item is a folder; nothing for an empty drop, a file, a remote
    // URL, or an item whose kind cannot be read. Later items are ignored.
    static std::optional<QString> droppedFolder(const QList<QUrl>& urls);
};

}  // namespace kolvar::app
