#pragma once

#include <QColor>
#include <QObject>
#include <QDBusVariant>
#include <optional>

#include "Theme/Appearance.h"

namespace kolvar::app {

// Follows the desktop's colour scheme: the XDG desktop portal's
// org.freedesktop.appearance color-scheme when a portal answers (and its
// SettingChanged signal afterwards), otherwise the window colour of the
// application palette. Main thread only.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    explicit DesktopAppearance(QObject* parent = nullptr);

    Appearance current() const { return current_; }

    // The portal's value: 1 prefers dark, 2 prefers light, 0 (or anything
    // else) states no preference, which leaves the choice to the palette.
    static std::optional<Appearance> fromPortalValue(uint value);
    static Appearance fromWindowColor(const QColor& window);

signals:
    void changed(kolvar::app::Appearance appearance);

private slots:
    void onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    std::optional<Appearance> readPortal() const;
    void set(Appearance appearance);

    Appearance current_ = Appearance::light;
};

}  // namespace kolvar::app
