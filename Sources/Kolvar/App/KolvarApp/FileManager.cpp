/*
 * Reveals a path by asking the session bus's FileManager1 service to show it selected. When that
 * call gets no normal reply, it opens the parent folder through QDesktopServices instead.
 */
#include "KolvarApp/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

#include "FolderPath.h"

namespace kolvar::app {

void FileManager::reveal(const QString& path)
{
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                               QStringLiteral("/org/freedesktop/FileManager1"),
                                               QStringLiteral("org.freedesktop.FileManager1"),
                                               QStringLiteral("ShowItems"));
    call << QStringList{folderpath::toLocalUrl(path).toString(QUrl::FullyEncoded)} << QString();
    // Blocks for at most 2000 ms, so a silent service delays the fallback by two seconds at most.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage) return;
    QDesktopServices::openUrl(fallbackFolder(path));
}

QUrl FileManager::fallbackFolder(const QString& path)
{
    QString clean = path;
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/'))) clean.chop(1);
    // Trailing slashes are dropped first, so "/home/me/Docs/" gives "/home/me"; "/Docs" has its
    // slash at 0 and gives "/".
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    return folderpath::toLocalUrl(slash > 0 ? clean.left(slash) : QStringLiteral("/"));
}

}  // namespace kolvar::app
