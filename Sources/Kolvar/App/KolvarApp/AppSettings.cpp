/*
 * Reads and writes the two preferences through one QSettings store. Each change is written to disk
 * at once, and its signal is emitted only when the stored state changes. The appearance is kept to
 * the three known choices. applied() turns a choice into the colours to draw, deferring to the
 * desktop for anything but light or dark.
 */
#include "KolvarApp/AppSettings.h"

namespace kolvar::app {

namespace {
const QString showMenuBarKey = QStringLiteral("showMenuBar");
const QString appearanceKey = QStringLiteral("appearance");
const QString systemChoice = QStringLiteral("system");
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
    // Writing the default for the first time still counts as a change, since a stored value is
    // told apart from one never stored.
    const bool changed = show != showMenuBar() || !settings_->contains(showMenuBarKey);
    settings_->setValue(showMenuBarKey, show);
    settings_->sync();
    if (changed) emit showMenuBarChanged();
}

QString AppSettings::appearance() const
{
    const QString stored = settings_->value(appearanceKey, systemChoice).toString();
    return appearanceChoices().contains(stored) ? stored : systemChoice;
}

void AppSettings::setAppearance(const QString& choice)
{
    if (!appearanceChoices().contains(choice) || choice == appearance()) return;
    settings_->setValue(appearanceKey, choice);
    settings_->sync();
    emit appearanceChanged();
}

QStringList AppSettings::appearanceChoices()
{
    return {systemChoice, QStringLiteral("light"), QStringLiteral("dark")};
}

QStringList AppSettings::appearanceLabels()
{
    return {tr("System"), tr("Light"), tr("Dark")};
}

// Any choice but light or dark, including "system" or an unknown string, follows the desktop.
Appearance AppSettings::applied(const QString& choice, Appearance desktop)
{
    if (choice == QStringLiteral("light")) return Appearance::light;
    if (choice == QStringLiteral("dark")) return Appearance::dark;
    return desktop;
}

bool AppSettings::quitsWhenMainWindowCloses(bool trayAvailable) const
{
    if (!trayAvailable) return true;
    if (!settings_->contains(showMenuBarKey)) return false;
    return !settings_->value(showMenuBarKey).toBool();
}

}  // namespace kolvar::app
