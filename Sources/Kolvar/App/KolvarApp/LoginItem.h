#pragma once

#include <QByteArray>
#include <QString>

namespace kolvar::app {

// "Start Kolvar when you log in": an XDG autostart entry that starts the
// app in the background (`kolvar --background`: no window, the tray and the
// pairs' automation only). The entry exists exactly while the setting is on.
// Main thread only.
class LoginItem {
public:
    // The entry at `entryPath`, starting `program`.
    LoginItem(QString entryPath, QString program);
    // The user's entry, $XDG_CONFIG_HOME/autostart/kolvar.desktop, starting
    // the running executable.
    LoginItem();

    // On when the entry exists and the desktop has not been told to skip it
    // (Hidden=true, which desktop settings tools write to switch it off).
    bool isEnabled() const;
    // Writes the entry whole (under a temporary name, then renamed) or
    // removes it. False, and the entry as it was, when that fails.
    bool setEnabled(bool enabled);

    // The entry's text for `program`.
    static QByteArray entryText(const QString& program);
    // `program` as the first word of an Exec line: quoted and escaped as
    // the desktop entry format asks when it holds a reserved character.
    static QString execWord(const QString& program);

private:
    QString entryPath_;
    QString program_;
};

}  // namespace kolvar::app
