#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QSettings>
#include <memory>

namespace kolvar::app {

// The one user preference, "showMenuBar": whether Kolvar keeps an icon in the
// panel's tray (true when never stored). Kept in QSettings under the
// organisation and application "Kolvar"; a stored false stays apart from a
// value never stored. Main thread only.
class AppSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell owns the settings")
    Q_PROPERTY(bool showMenuBar READ showMenuBar WRITE setShowMenuBar NOTIFY showMenuBarChanged)
public:
    // The user's settings file.
    explicit AppSettings(QObject* parent = nullptr);
    // A settings file at `path` (tests).
    explicit AppSettings(const QString& path, QObject* parent = nullptr);

    bool showMenuBar() const;
    void setShowMenuBar(bool show);

    // Whether closing the main window ends the process. The app stays only
    // when the tray icon is wanted (stored true, or never stored) and the
    // desktop has a tray to hold it: without one the process would be left
    // running out of the user's reach.
    bool quitsWhenMainWindowCloses(bool trayAvailable) const;

signals:
    void showMenuBarChanged();

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace kolvar::app
