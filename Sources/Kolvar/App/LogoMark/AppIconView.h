#pragma once

#include <QImage>
#include <QPointF>

class QPainter;

namespace kolvar::app {

// The application icon at any size: a rounded square in the brand gradient
// carrying the logo, over a soft teal shadow. Every proportion scales with
// the side `size`.
class AppIconView {
public:
    static qreal cornerRadius(qreal size) { return 0.225 * size; }
    static qreal glyphInset(qreal size) { return 0.18 * size; }
    static qreal shadowRadius(qreal size) { return 0.12 * size; }
    static qreal shadowOffset(qreal size) { return 0.05 * size; }
    // How far the shadow reaches beyond the square on any side.
    static qreal shadowMargin(qreal size) { return shadowRadius(size) + shadowOffset(size); }

    // Draws the icon with its square's top-left corner at `origin`; the
    // shadow spills up to shadowMargin(size) around it.
    static void paint(QPainter& painter, QPointF origin, qreal size);

    // A square image of `pixels` on a side, transparent around an icon that
    // is scaled so that its shadow stays inside: the desktop entry's icon.
    static QImage render(int pixels);
};

}  // namespace kolvar::app
