#pragma once

#include <QJSValue>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include "KolvarApp/AppSettings.h"
#include "KolvarApp/LoginItem.h"

namespace kolvar::app {

class TrayIcon;

// The application's shell as the views see it: the settings, the tray icon
// and its panel, the main window's coming and going, the file manager, the
// folder chooser, and whether another process owns the stored pairs.
// One per process, made in main() and handed to QML with C++ ownership; the
// windows themselves live in QML and answer the request signals. Main
// thread only.
class AppShell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(kolvar::app::AppSettings* settings READ settings CONSTANT)
    Q_PROPERTY(bool trayAvailable READ trayAvailable NOTIFY trayAvailableChanged)
    // The note under the tray switch (ShellTexts::trayNote).
    Q_PROPERTY(QString trayNote READ trayNote NOTIFY trayAvailableChanged)
    // The note under the login switch (ShellTexts::loginNote).
    Q_PROPERTY(QString loginNote READ loginNote NOTIFY trayAvailableChanged)
    // "Start Kolvar when you log in" (LoginItem).
    Q_PROPERTY(bool startAtLogin READ startAtLogin WRITE setStartAtLogin NOTIFY startAtLoginChanged)
    // Started with --background: the main window waits until asked for.
    Q_PROPERTY(bool startsInBackground READ startsInBackground CONSTANT)
    // True while a dialog of the shell (the folder chooser) or an alert of
    // the views is open; tooltips stay hidden meanwhile.
    Q_PROPERTY(bool dialogOpen READ dialogOpen WRITE setDialogOpen NOTIFY dialogOpenChanged)
    // While another process (the command line tool's daemon) owns the stored
    // pairs, the views show `storeOwnerNotice` and take no edits. Forwarded
    // from the model's properties of the same names where it has them.
    Q_PROPERTY(bool storeOwned READ storeOwned NOTIFY storeOwnerChanged)
    Q_PROPERTY(QString storeOwnerNotice READ storeOwnerNotice NOTIFY storeOwnerChanged)
public:
    // `withTray` false leaves the desktop's tray alone (tests, screenshots).
    explicit AppShell(bool withTray, QObject* parent = nullptr);
    // As above, with the login item of the tests.
    AppShell(bool withTray, LoginItem loginItem, QObject* parent = nullptr);
    ~AppShell() override;

    // The process's shell; a tray-less one is made when main() made none.
    static AppShell& shared();
    static void setShared(AppShell* shell);
    static AppShell* create(QQmlEngine*, QJSEngine*);

    AppSettings* settings() { return &settings_; }
    bool trayAvailable() const;
    bool startAtLogin() const { return loginItem_.isEnabled(); }
    void setStartAtLogin(bool start);
    bool startsInBackground() const { return startsInBackground_; }
    void setStartsInBackground(bool background) { startsInBackground_ = background; }
    bool dialogOpen() const { return dialogOpen_; }
    void setDialogOpen(bool open);
    bool storeOwned() const;
    QString storeOwnerNotice() const;

    // Forwards `storeOwned` and `storeOwnerNotice` from `model` when its
    // class has those properties (and the storeOwnerChanged signal); with
    // a model without them the store counts as this process's own.
    void followStoreOwner(QObject* model);

    // The desktop's folder chooser (FolderChooser), opened in `current` or
    // the home folder; `done` is called with the chosen folder's file URL,
    // and not at all when the user cancels.
    Q_INVOKABLE void chooseFolder(const QString& prompt, const QString& current, const QJSValue& done);

    // The shell's texts (ShellTexts).
    QString trayNote() const;
    QString loginNote() const;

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
    void startAtLoginChanged();
    void dialogOpenChanged();
    void storeOwnerChanged();

private:
    void updateTray();

    AppSettings settings_;
    LoginItem loginItem_;
    TrayIcon* tray_ = nullptr;
    bool startsInBackground_ = false;
    bool dialogOpen_ = false;
    QPointer<QObject> storeModel_;
};

}  // namespace kolvar::app
