/*
 * Ties the settings, tray icon, login item and store-owner forwarding into one shell object that
 * QML reaches as a singleton. A shell made with a tray shows or hides its icon as showMenuBar
 * changes and tints it with the theme's text colour. Without a tray, trayAvailable stays false and
 * closing the main window quits. The shared instance is set by main() or made tray-less on first
 * use.
 */
#include "KolvarApp/AppShell.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMetaProperty>
#include <QUrl>

#include "KolvarApp/FileManager.h"
#include "KolvarApp/FolderChooser.h"
#include "KolvarApp/ShellTexts.h"
#include "KolvarApp/TrayIcon.h"
#include "Theme/Theme.h"
#include "FolderPath.h"

namespace kolvar::app {

namespace {
AppShell* sharedShell = nullptr;
}

AppShell::AppShell(bool withTray, QObject* parent) : AppShell(withTray, LoginItem(), parent) {}

AppShell::AppShell(bool withTray, LoginItem loginItem, QObject* parent)
    : QObject(parent), loginItem_(std::move(loginItem))
{
    if (withTray) {
        tray_ = new TrayIcon(this);
        connect(tray_, &TrayIcon::activated, this, &AppShell::panelToggleRequested);
        connect(&settings_, &AppSettings::showMenuBarChanged, this, &AppShell::updateTray);
        const auto followTheme = [this] { tray_->setSymbolColor(Theme::shared().text()); };
        connect(&Theme::shared(), &Theme::appearanceChanged, tray_, followTheme);
        // Applied once now and again on each theme change, so the icon starts in the current text
        // colour.
        followTheme();
        updateTray();
    }
}

AppShell::~AppShell()
{
    // Clears the shared pointer so that shared() makes a fresh shell instead of returning a
    // destroyed one.
    if (sharedShell == this) sharedShell = nullptr;
}

AppShell& AppShell::shared()
{
    if (!sharedShell) sharedShell = new AppShell(false, QCoreApplication::instance());
    return *sharedShell;
}

void AppShell::setShared(AppShell* shell)
{
    sharedShell = shell;
}

AppShell* AppShell::create(QQmlEngine*, QJSEngine*)
{
    // C++ ownership keeps the QML engine from deleting the singleton.
    QJSEngine::setObjectOwnership(&shared(), QJSEngine::CppOwnership);
    return &shared();
}

bool AppShell::trayAvailable() const
{
    return tray_ && TrayIcon::isAvailable();
}

void AppShell::setStartAtLogin(bool start)
{
    if (start == startAtLogin()) return;
    loginItem_.setEnabled(start);
    // Also on failure, so that a switch the user flipped returns to what
    // the entry really is.
    emit startAtLoginChanged();
}

void AppShell::setDialogOpen(bool open)
{
    if (open == dialogOpen_) return;
    dialogOpen_ = open;
    emit dialogOpenChanged();
}

bool AppShell::storeOwned() const
{
    // storeModel_ is a QPointer, so once the followed model is destroyed the store counts as this
    // process's own.
    return storeModel_ && storeModel_->property("storeOwned").toBool();
}

QString AppShell::storeOwnerNotice() const
{
    return storeModel_ ? storeModel_->property("storeOwnerNotice").toString() : QString();
}

void AppShell::followStoreOwner(QObject* model)
{
    const QMetaObject* type = model->metaObject();
    const int owned = type->indexOfProperty("storeOwned");
    if (owned < 0 || type->indexOfProperty("storeOwnerNotice") < 0) return;
    storeModel_ = model;
    const QMetaProperty property = type->property(owned);
    if (property.hasNotifySignal()) {
        // The model's notify signal is known only at run time, so it is connected to
        // storeOwnerChanged looked up by its signature.
        const int forward = metaObject()->indexOfSignal("storeOwnerChanged()");
        connect(model, property.notifySignal(), this, metaObject()->method(forward));
    }
    // Emitted once here so the views re-read both values from the newly followed model.
    emit storeOwnerChanged();
}

void AppShell::chooseFolder(const QString& prompt, const QString& current, const QJSValue& done)
{
    // The chooser's closed callback clears this before `done` runs, also on cancel.
    setDialogOpen(true);
    QJSValue callback = done;
    FolderChooser::choose(
        prompt, current,
        [this, callback](std::optional<QString> folder) mutable {
            if (!folder || !callback.isCallable()) return;
            // QML turns the URL's text back into a url where one is taken.
            callback.call({QJSValue(folderpath::toLocalUrl(*folder).toString(QUrl::FullyEncoded))});
        },
        [this] { setDialogOpen(false); });
}

QString AppShell::loginNote() const
{
    return ShellTexts::loginNote(trayAvailable());
}

QString AppShell::trayNote() const
{
    return ShellTexts::trayNote(trayAvailable());
}

void AppShell::reveal(const QString& path) const
{
    if (!path.isEmpty()) FileManager::reveal(path);
}

void AppShell::mainWindowClosed()
{
    if (settings_.quitsWhenMainWindowCloses(trayAvailable())) quit();
}

void AppShell::quit()
{
    QCoreApplication::quit();
}

QPoint AppShell::panelAnchor() const
{
    if (tray_) {
        const QRect icon = tray_->geometry();
        // When the tray reports no geometry for its icon, the panel is placed at the pointer.
        if (icon.isValid()) return icon.bottomLeft();
    }
    return QCursor::pos();
}

void AppShell::updateTray()
{
    tray_->setVisible(settings_.showMenuBar());
    emit trayAvailableChanged();
}

}  // namespace kolvar::app
