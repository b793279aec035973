/*
 * Manages one XDG autostart entry: isEnabled reads the file, setEnabled writes or deletes it, and
 * entryText builds its contents, using execWord to quote the program path for the Exec line.
 */
#include "KolvarApp/LoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace kolvar::app {

LoginItem::LoginItem(QString entryPath, QString program) : entryPath_(std::move(entryPath)), program_(std::move(program))
{
}

// Defaults to the autostart folder under the user's config location and the running executable.
LoginItem::LoginItem()
    : LoginItem(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                    QStringLiteral("/autostart/kolvar.desktop"),
                QCoreApplication::applicationFilePath())
{
}

bool LoginItem::isEnabled() const
{
    QFile entry(entryPath_);
    if (!entry.open(QIODevice::ReadOnly)) return false;
    while (!entry.atEnd()) {
        // The line is compared after trimming. A missing or unreadable file counts as off, as does
        // any Hidden=true line.
        if (entry.readLine().trimmed() == "Hidden=true") return false;
    }
    return true;
}

bool LoginItem::setEnabled(bool enabled)
{
    // Switching off succeeds when there is no entry to remove; otherwise the result is whether the
    // removal worked.
    if (!enabled) return !QFileInfo::exists(entryPath_) || QFile::remove(entryPath_);
    // Creates the autostart folder, which a fresh account may not have yet.
    if (!QDir().mkpath(QFileInfo(entryPath_).absolutePath())) return false;
    QSaveFile entry(entryPath_);
    if (!entry.open(QIODevice::WriteOnly)) return false;
    entry.write(entryText(program_));
    // Nothing replaces the old entry until commit renames the finished temporary file into place.
    return entry.commit();
}

QByteArray LoginItem::entryText(const QString& program)
{
    return QByteArrayLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Kolvar\n"
                             "Comment=Keeps pairs of folders in sync\n"
                             "Exec=") +
           execWord(program).toUtf8() +
           QByteArrayLiteral(" --background\n"
                             "Icon=kolvar\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n");
}

QString LoginItem::execWord(const QString& program)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString word;
    bool quote = false;
    for (const QChar c : program) {
        // One reserved character quotes the whole word. For example, /a$b becomes /a\$b, then
        // "/a\$b", and after the doubling below "/a\\$b".
        if (reserved.contains(c)) quote = true;
        // Inside quotes these four are escaped with a backslash.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') word += u'\\';
        // A literal percent sign is doubled, or it would read as a field code.
        if (c == u'%') word += u'%';
        word += c;
    }
    if (quote) word = u'"' + word + u'"';
    // The value is itself a string of the format, whose escape is a
    // backslash too.
    word.replace(u'\\', QStringLiteral("\\\\"));
    return word;
}

}  // namespace kolvar::app
