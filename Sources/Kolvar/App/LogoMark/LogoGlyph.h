#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace kolvar::app {

// The logo: two folder bars stacked in a square, the lower one turned half a
// turn, each filled with its own colour.
class LogoGlyph {
public:
    // The largest square that fits in `offered`, centred in it.
    static QRectF square(const QRectF& offered);
    // The upper and the lower bar's rectangles inside `square`: full width,
    // 26/72 of it high, 10/72 apart, leaving 5/72 above and below.
    static QRectF topBar(const QRectF& square);
    static QRectF bottomBar(const QRectF& square);

    static void paint(QPainter& painter, const QRectF& offered, const QColor& top, const QColor& bottom);
};

}  // namespace kolvar::app
