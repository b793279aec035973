/*
 * Derives a pair's name from its folder path and builds new pairs with default settings. It also
 * merges an edited pair's settings with the id, last sync and history of the stored pair.
 */
#include "SyncPair.h"

#include <QCoreApplication>
#include "FolderPath.h"
#include "Scanner/Scanner.h"

namespace kolvar {

QString lastPathComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
    if (trimmed == QLatin1String("/")) return trimmed;
    // With no slash, lastIndexOf gives -1, so the whole text is the name.
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString nameOfFolder(const QString& path)
{
    // A name is text: bytes of the folder's name that are not UTF-8 are
    // written as "\xFF" in it.
    const QString name = lastPathComponent(path);
    return folderpath::isText(name) ? name : folderpath::displayText(name);
}

QString SyncPair::defaultName()
{
    return QCoreApplication::translate("SyncPair", "New pair");
}

SyncPair SyncPair::make(const std::optional<QString>& left, const std::optional<QString>& right)
{
    SyncPair pair;
    pair.id = QUuid::createUuid();
    pair.name = left ? nameOfFolder(*left) : defaultName();
    pair.leftPath = left;
    pair.rightPath = right;
    for (const std::string& pattern : Scanner::newPairExcludes()) pair.excludes.append(QString::fromStdString(pattern));
    return pair;
}

SyncPair withHistoryOf(const SyncPair& edited, const SyncPair& stored)
{
    SyncPair pair = edited;
    pair.id = stored.id;
    pair.lastSync = stored.lastSync;
    pair.history = stored.history;
    return pair;
}

}  // namespace kolvar
