/*
 * Paints the flow connector's dashed track and, while active, dots whose placement
 * FlowConnectorRules derives from the current time. The timer only calls update(), so each paint
 * reads the clock again instead of stepping any state. Each setter repaints and notifies only when
 * its value actually changes.
 */
#include "PairView/FlowTrack.h"

#include <QDateTime>
#include <QPainter>

#include "Models/Timestamp.h"
#include "PairView/FlowConnectorRules.h"

namespace kolvar::app {

FlowTrack::FlowTrack(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // 16 ms is about one frame at 60 Hz. The timer runs only while `active_` is true.
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, [this] { update(); });
}

void FlowTrack::setActive(bool active)
{
    if (active_ == active) return;
    active_ = active;
    // Starting and stopping the timer here ties redraws to `active_`. An inactive track repaints
    // only when a property changes.
    if (active_) frames_.start();
    else frames_.stop();
    update();
    emit activeChanged();
}

void FlowTrack::setTwoWay(bool twoWay)
{
    if (twoWay_ == twoWay) return;
    twoWay_ = twoWay;
    update();
    emit twoWayChanged();
}

void FlowTrack::setColor(const QColor& color)
{
    if (color_ == color) return;
    color_ = color;
    update();
    emit colorChanged();
}

void FlowTrack::paint(QPainter* painter)
{
    const double w = width();
    const double y = height() * 0.5;
    QColor line = color_;
    line.setAlphaF(0.25);
    QPen pen(line, 2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setDashPattern({1.0, 2.5});  // in line widths: 2 points on, 5 off
    painter->setPen(pen);
    painter->drawLine(QPointF(6, y), QPointF(w - 6, y));
    if (!active_) return;

    // The dots are a function of time alone, so a late or skipped timer tick moves nothing out of
    // step.
    const double now = toReferenceSeconds(QDateTime::currentMSecsSinceEpoch() / 1000.0);
    painter->setPen(Qt::NoPen);
    // A two-way track asks for the two-way dots and every other track for the mirror ones; the
    // update mode is never passed here.
    for (const auto& dot : FlowConnectorRules::dots(now, twoWay_ ? SyncMode::twoWay : SyncMode::mirror)) {
        QColor fill = color_;
        fill.setAlphaF(dot.opacity);
        painter->setBrush(fill);
        // dotX turns the dot's position into an x within the width `w`; each dot has a radius of
        // 3.5.
        painter->drawEllipse(QPointF(FlowConnectorRules::dotX(dot.position, w), y), 3.5, 3.5);
    }
}

}  // namespace kolvar::app
