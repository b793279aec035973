/*
 * Works out the light or dark appearance once at construction and again on every portal change,
 * emitting changed only when the result differs. Both paths turn the portal's color-scheme number
 * into an appearance. When the portal states no preference or cannot be read, they fall back to
 * the lightness of the application palette's window colour.
 */
#include "Theme/DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace kolvar::app {

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
uint unwrap(QVariant value)
{
    // Peels each QDBusVariant layer until a plain value remains; a value that is not a number then
    // reads as 0, which means no preference.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.toUInt();
}
}  // namespace

DesktopAppearance::DesktopAppearance(QObject* parent) : QObject(parent)
{
    set(readPortal().value_or(fromWindowColor(QGuiApplication::palette().window().color())));
    QDBusConnection::sessionBus().connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"),
                                          this, SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
}

std::optional<Appearance> DesktopAppearance::fromPortalValue(uint value)
{
    switch (value) {
    case 1: return Appearance::dark;
    case 2: return Appearance::light;
    default: return std::nullopt;
    }
}

Appearance DesktopAppearance::fromWindowColor(const QColor& window)
{
    // HSL lightness: a dark window such as (26, 28, 29) gives about 0.11 and reads as dark, while
    // white gives 1.0 and reads as light.
    return window.lightnessF() < 0.5 ? Appearance::dark : Appearance::light;
}

std::optional<Appearance> DesktopAppearance::readPortal() const
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Read"));
    call << appearanceGroup << colorSchemeKey;
    // Blocks for at most 500 ms. No portal, an error reply or a timeout yields no value, so the
    // palette decides.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return fromPortalValue(unwrap(reply.arguments().constFirst()));
}

void DesktopAppearance::onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // The portal signals every setting it holds, so all but the colour scheme are ignored.
    if (group != appearanceGroup || key != colorSchemeKey) return;
    set(fromPortalValue(unwrap(value.variant()))
            .value_or(fromWindowColor(QGuiApplication::palette().window().color())));
}

void DesktopAppearance::set(Appearance appearance)
{
    // Equal values emit nothing, so listeners hear only real switches.
    if (appearance == current_) return;
    current_ = appearance;
    emit changed(appearance);
}

}  // namespace kolvar::app
