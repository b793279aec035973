/*
 * Builds the folder outline on a fixed 72 × 26 grid, scales each axis separately to the given
 * rectangle, optionally turns it half a turn, and only then moves it to the rectangle's corner.
 */
#include "LogoMark/FolderBar.h"

#include <QTransform>

namespace kolvar::app {

QPainterPath FolderBar::path(const QRectF& rect, bool tabOnRight)
{
    // The two scales differ when the rectangle is not 72:26: a 144 × 26 rectangle gives sx = 2 and
    // sy = 1, so each 5-unit corner becomes 10 wide and 5 tall.
    const qreal sx = rect.width() / 72.0;
    const qreal sy = rect.height() / 26.0;
    const auto p = [&](qreal x, qreal y) { return QPointF(x * sx, y * sy); };

    QPainterPath outline;
    outline.moveTo(p(0, 21));
    outline.lineTo(p(0, 5));
    outline.quadTo(p(0, 0), p(5, 0));
    outline.lineTo(p(22, 0));
    outline.quadTo(p(24.2, 0), p(25.2, 1.6));
    outline.lineTo(p(29, 6));
    outline.lineTo(p(67, 6));
    outline.quadTo(p(72, 6), p(72, 11));
    outline.lineTo(p(72, 21));
    outline.quadTo(p(72, 26), p(67, 26));
    outline.lineTo(p(5, 26));
    outline.quadTo(p(0, 26), p(0, 21));
    outline.closeSubpath();

    // The matrix maps (x, y) to (width − x, height − y), a point reflection about the local box's
    // centre; it runs before the translate so the turn happens about that box and not the scene
    // origin.
    if (tabOnRight) outline = QTransform(-1, 0, 0, -1, rect.width(), rect.height()).map(outline);
    outline.translate(rect.topLeft());
    return outline;
}

}  // namespace kolvar::app
