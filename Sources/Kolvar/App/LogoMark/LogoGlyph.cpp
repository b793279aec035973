/*
 * Fits the largest centred square into the offered rectangle, splits it into two bar rectangles on
 * a 72-unit grid, and fills a folder outline in each, the lower one turned.
 */
#include "LogoMark/LogoGlyph.h"

#include <QPainter>
#include <algorithm>

#include "LogoMark/FolderBar.h"

namespace kolvar::app {

QRectF LogoGlyph::square(const QRectF& offered)
{
    const qreal side = std::min(offered.width(), offered.height());
    QRectF result(0, 0, side, side);
    result.moveCenter(offered.center());
    return result;
}

QRectF LogoGlyph::topBar(const QRectF& square)
{
    const qreal w = square.width();
    // On a 144-wide square the top bar starts 10 below the top and is 52 high.
    return QRectF(square.left(), square.top() + w * 5 / 72, w, w * 26 / 72);
}

QRectF LogoGlyph::bottomBar(const QRectF& square)
{
    const qreal w = square.width();
    // 41 is 5 above, plus the top bar's 26, plus the 10-unit gap, so this bar ends at 67/72 and
    // leaves 5/72 below.
    return QRectF(square.left(), square.top() + w * 41 / 72, w, w * 26 / 72);
}

void LogoGlyph::paint(QPainter& painter, const QRectF& offered, const QColor& top, const QColor& bottom)
{
    const QRectF box = square(offered);
    // save and restore keep the antialiasing and pen change out of the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillPath(FolderBar::path(topBar(box), false), top);
    painter.fillPath(FolderBar::path(bottomBar(box), true), bottom);
    painter.restore();
}

}  // namespace kolvar::app
