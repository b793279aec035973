#pragma once

#include <QColor>
#include <QObject>
#include <QRect>
#include <QSystemTrayIcon>

namespace kolvar::app {

// Kolvar's icon in the desktop's tray (StatusNotifierItem where the desktop
// has one), drawn from the "arrow.triangle.2.circlepath" symbol. Clicking it
// asks for the panel; the icon exists only while `visible` and a tray does.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);

    static bool isAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }
    void setVisible(bool visible);
    // The colour of the drawn symbol; it should stand out on the desktop's
    // panel, which follows the desktop's light or dark scheme.
    void setSymbolColor(const QColor& color);
    // Where the icon sits on screen; empty when the tray does not say.
    QRect geometry() const { return icon_.geometry(); }

signals:
    void activated();

private:
    QSystemTrayIcon icon_;
};

}  // namespace kolvar::app
