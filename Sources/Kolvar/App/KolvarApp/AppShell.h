#pragma once

#include <QObject>
#include <QPoint>
#include <QQmlEngine>
#include <QString>

#include "KolvarApp/AppSettings.h"

namespace kolvar::app {

class TrayIcon;

// The application's shell as the views see it: the setting, the tray icon
// and its panel, the main window's coming and going, the file manager.
// One per process, made in main() and handed to QML with C++ ownership; the
// windows themselves live in QML and answer the request signals. Main
// thread only.
class AppShell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(kolvar::app::AppSettings* settings READ settings CONSTANT)
    Q_PROPERTY(bool trayAvailable READ trayAvailable NOTIFY trayAvailableChanged)
public:
    // `withTray` false leaves the desktop's tray alone (tests, screenshots).
    explicit AppShell(bool withTray, QObject* parent = nullptr);
    ~AppShell() override;

    // The process's shell; a tray-less one is made when main() made none.
    static AppShell& shared();
    static void setShared(AppShell* shell);
    static AppShell* create(QQmlEngine*, QJSEngine*);

    AppSettings* settings() { return &settings_; }
    bool trayAvailable() const;

    // Reveals a pair's folder in the desktop's file manager.
    Q_INVOKABLE void reveal(const QString& path) const;
    // The main window was closed: quits, or stays in the tray (see
    // AppSettings::quitsWhenMainWindowCloses).
    Q_INVOKABLE void mainWindowClosed();
    // Brings the main window forward, opening it when closed.
    Q_INVOKABLE void openMainWindow() { emit mainWindowRequested(); }
    Q_INVOKABLE void openSettings() { emit settingsRequested(); }
    Q_INVOKABLE void quit();

    // Where the panel should appear: beside the tray icon, or under the
    // pointer when the tray keeps the icon's place to itself.
    Q_INVOKABLE QPoint panelAnchor() const;

signals:
    void mainWindowRequested();
    void settingsRequested();
    void panelToggleRequested();
    void trayAvailableChanged();

private:
    void updateTray();

    AppSettings settings_;
    TrayIcon* tray_ = nullptr;
};

}  // namespace kolvar::app
