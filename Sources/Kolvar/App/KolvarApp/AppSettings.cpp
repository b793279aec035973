#include "KolvarApp/AppSettings.h"

namespace kolvar::app {

namespace {
const QString showMenuBarKey = QStringLiteral("showMenuBar");
}

AppSettings::AppSettings(QObject* parent)
    : QObject(parent), settings_(std::make_unique<QSettings>(QStringLiteral("Kolvar"), QStringLiteral("Kolvar")))
{
}

AppSettings::AppSettings(const QString& path, QObject* parent)
    : QObject(parent), settings_(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

bool AppSettings::showMenuBar() const
{
    return settings_->value(showMenuBarKey, true).toBool();
}

void AppSettings::setShowMenuBar(bool show)
{
    const bool changed = show != showMenuBar() || !settings_->contains(showMenuBarKey);
    settings_->setValue(showMenuBarKey, show);
    settings_->sync();
    if (changed) emit showMenuBarChanged();
}

bool AppSettings::quitsWhenMainWindowCloses(bool trayAvailable) const
{
    if (!trayAvailable) return true;
    if (!settings_->contains(showMenuBarKey)) return false;
    return !settings_->value(showMenuBarKey).toBool();
}

}  // namespace kolvar::app
