#include "LogoMark/ContinuousCorners.h"

#include <algorithm>
#include <array>

namespace kolvar::app {

namespace {

constexpr qreal span = 1.52866;

// One corner as three cubic segments, in multiples of the radius: u runs back
// along the incoming edge from the corner, v forward along the outgoing edge.
struct CornerPoint {
    qreal u, v;
};
constexpr std::array<CornerPoint, 9> cornerCurve{{
    {1.08849, 0}, {0.86840, 0}, {0.63149, 0.07491},
    {0.37282, 0.16567}, {0.16567, 0.37282}, {0.07491, 0.63149},
    {0, 0.86840}, {0, 1.08849}, {0, span},
}};

void addCorner(QPainterPath& path, QPointF corner, QPointF incoming, QPointF outgoing, qreal radius)
{
    const auto at = [&](CornerPoint p) { return corner - incoming * p.u * radius + outgoing * p.v * radius; };
    path.lineTo(at({span, 0}));
    for (std::size_t i = 0; i < cornerCurve.size(); i += 3)
        path.cubicTo(at(cornerCurve[i]), at(cornerCurve[i + 1]), at(cornerCurve[i + 2]));
}

}  // namespace

QPainterPath ContinuousCorners::roundedRect(const QRectF& rect, qreal radius)
{
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2 / span);
    QPainterPath path;
    path.moveTo(rect.left() + r * span, rect.top());
    addCorner(path, rect.topRight(), {1, 0}, {0, 1}, r);
    addCorner(path, rect.bottomRight(), {0, 1}, {-1, 0}, r);
    addCorner(path, rect.bottomLeft(), {-1, 0}, {0, -1}, r);
    addCorner(path, rect.topLeft(), {0, -1}, {1, 0}, r);
    path.closeSubpath();
    return path;
}

}  // namespace kolvar::app
