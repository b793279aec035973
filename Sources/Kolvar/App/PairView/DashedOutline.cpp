/*
 * A painted item whose setters share one template: it skips equal values, and otherwise stores the
 * value, schedules a repaint and emits the single changed signal. paint strokes a rounded
 * rectangle inset by half the line width.
 */
#include "PairView/DashedOutline.h"

#include <QPainter>

namespace kolvar::app {

DashedOutline::DashedOutline(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

template <typename T>
void DashedOutline::set(T& field, const T& value)
{
    if (field == value) return;
    field = value;
    update();
    emit changed();
}

void DashedOutline::setColor(const QColor& color) { set(color_, color); }
void DashedOutline::setRadius(qreal radius) { set(radius_, radius); }
void DashedOutline::setLineWidth(qreal width) { set(lineWidth_, width); }
void DashedOutline::setDash(qreal dash) { set(dash_, dash); }
void DashedOutline::setGap(qreal gap) { set(gap_, gap); }

void DashedOutline::paint(QPainter* painter)
{
    // Nothing is drawn for a zero or negative width or a fully transparent colour.
    if (lineWidth_ <= 0 || color_.alpha() == 0) return;
    QPen pen(color_, lineWidth_);
    // QPen dash patterns are in multiples of the pen width, so the point lengths are divided by
    // it: dash 6 and gap 4 at width 2 give {3, 2}.
    if (dash_ > 0) pen.setDashPattern({dash_ / lineWidth_, gap_ / lineWidth_});
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // Inset by half the line so that the whole stroke lies inside the item.
    const qreal inset = lineWidth_ / 2;
    const QRectF outline = boundingRect().adjusted(inset, inset, -inset, -inset);
    // The radius shrinks by the inset so the stroke's centre follows the outer curve; it is then
    // capped at half the shorter side and kept from going below 0. A radius of 10 at width 2
    // becomes 9.
    const qreal radius = std::max<qreal>(0, std::min(radius_ - inset, std::min(outline.width(), outline.height()) / 2));
    painter->drawRoundedRect(outline, radius, radius);
}

}  // namespace kolvar::app
