/*
 * Wraps a QSystemTrayIcon whose icon is drawn from a symbol-font glyph, in the colour the caller
 * sets. It shows the icon only while asked to and while a tray exists. A click, double click or
 * context request on the icon is forwarded as a single activated signal.
 */
#include "KolvarApp/TrayIcon.h"

#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "Theme/Symbols.h"

namespace kolvar::app {

namespace {

QIcon symbolIcon(const QString& name, const QColor& color)
{
    QIcon icon;
    // Several square sizes are drawn so the tray can pick the one nearest its slot.
    for (int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        QFont font(Symbols::fontFamily());
        // The glyph's pixel size equals the side, so it fills the square.
        font.setPixelSize(side);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, Symbols::glyph(name));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent)
{
    // A light default colour, used until the caller sets one for the panel's scheme.
    setSymbolColor(QColor(236, 238, 238));
    icon_.setToolTip(QStringLiteral("Kolvar"));
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Any other activation reason, such as a middle click, emits nothing.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick
            || reason == QSystemTrayIcon::Context) emit activated();
    });
}

void TrayIcon::setSymbolColor(const QColor& color)
{
    icon_.setIcon(symbolIcon(QStringLiteral("arrow.triangle.2.circlepath"), color));
}

void TrayIcon::setVisible(bool visible)
{
    // Stays hidden when the desktop has no tray, whatever was asked.
    icon_.setVisible(visible && isAvailable());
}

}  // namespace kolvar::app
