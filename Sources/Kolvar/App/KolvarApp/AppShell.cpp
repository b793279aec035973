#include "KolvarApp/AppShell.h"

#include <QCoreApplication>
#include <QCursor>

#include "KolvarApp/FileManager.h"
#include "KolvarApp/TrayIcon.h"
#include "Theme/Theme.h"

namespace kolvar::app {

namespace {
AppShell* sharedShell = nullptr;
}

AppShell::AppShell(bool withTray, QObject* parent) : QObject(parent)
{
    if (withTray) {
        tray_ = new TrayIcon(this);
        connect(tray_, &TrayIcon::activated, this, &AppShell::panelToggleRequested);
        connect(&settings_, &AppSettings::showMenuBarChanged, this, &AppShell::updateTray);
        const auto followTheme = [this] { tray_->setSymbolColor(Theme::shared().text()); };
        connect(&Theme::shared(), &Theme::appearanceChanged, tray_, followTheme);
        followTheme();
        updateTray();
    }
}

AppShell::~AppShell()
{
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
    QJSEngine::setObjectOwnership(&shared(), QJSEngine::CppOwnership);
    return &shared();
}

bool AppShell::trayAvailable() const
{
    return tray_ && TrayIcon::isAvailable();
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
