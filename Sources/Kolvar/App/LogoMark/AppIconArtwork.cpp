/*
 * Puts the painted application icon into Qt Quick. Setting iconSize makes the implicit size the
 * icon plus the shadow margin on both sides, then repaints. paint draws through AppIconView,
 * offset by that margin.
 */
#include "LogoMark/AppIconArtwork.h"

#include <QPainter>

#include "LogoMark/AppIconView.h"

namespace kolvar::app {

AppIconArtwork::AppIconArtwork(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void AppIconArtwork::setIconSize(qreal size)
{
    if (qFuzzyCompare(size, iconSize_)) return;
    iconSize_ = size;
    // For example, a 64 px icon with a 10 px margin gives an 84 × 84 implicit size.
    const qreal side = size + 2 * margin();
    setImplicitSize(side, side);
    emit iconSizeChanged();
    update();
}

qreal AppIconArtwork::margin() const
{
    return AppIconView::shadowMargin(iconSize_);
}

void AppIconArtwork::paint(QPainter* painter)
{
    AppIconView::paint(*painter, QPointF(margin(), margin()), iconSize_);
}

}  // namespace kolvar::app
