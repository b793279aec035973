#pragma once

#include <QPainterPath>
#include <QRectF>

namespace kolvar::app {

// A rounded rectangle whose corners ease into the straight edges (continuous
// curvature) instead of meeting them in a circular arc. Each corner spans
// about 1.53 times the radius along both edges; the radius shrinks when the
// rectangle is too small for that.
class ContinuousCorners {
public:
    static QPainterPath roundedRect(const QRectF& rect, qreal radius);
};

}  // namespace kolvar::app
