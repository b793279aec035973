#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QSettings>
#include <QStringList>
#include <memory>

#include "Theme/Appearance.h"

namespace kolvar::app {

// The user's preferences: "showMenuBar", whether Kolvar keeps an icon in the
// panel's tray (true when never stored), and "appearance", the colours the
// app is drawn in ("system", "light" or "dark"; "system" when never stored). Kept in QSettings under the
// organisation and application "Kolvar"; a stored false stays apart from a
// value never stored. Main thread only.
class AppSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell owns the settings")
    Q_PROPERTY(bool showMenuBar READ showMenuBar WRITE setShowMenuBar NOTIFY showMenuBarChanged)
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    // The choices of `appearance`, in the order the settings show them, and
    // their labels.
    Q_PROPERTY(QStringList appearanceChoices READ appearanceChoices CONSTANT)
    Q_PROPERTY(QStringList appearanceLabels READ appearanceLabels CONSTANT)
public:
    // The user's settings file.
    explicit AppSettings(QObject* parent = nullptr);
    // A settings file at `path` (tests).
    explicit AppSettings(const QString& path, QObject* parent = nullptr);

    bool showMenuBar() const;
    void setShowMenuBar(bool show);
    // A stored value that is not one of the choices reads as "system"; an
    // unknown one given is not stored.
    QString appearance() const;
    void setAppearance(const QString& choice);
    static QStringList appearanceChoices();
    static QStringList appearanceLabels();
    // The appearance the app is drawn in for the choice, when the desktop's
    // is `desktop`.
    static Appearance applied(const QString& choice, Appearance desktop);

    // Whether closing the main window ends the process. The app stays only
    // when the tray icon is wanted (stored true, or never stored) and the
    // desktop has a tray to hold it: without one the process would be left
    // running out of the user's reach.
    bool quitsWhenMainWindowCloses(bool trayAvailable) const;

signals:
    void showMenuBarChanged();
    void appearanceChanged();

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace kolvar::app
