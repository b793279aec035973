/*
 * Checks the logo geometry. FolderBar::path's outline is reduced to its on-curve points by
 * onCurvePoints and compared with designPoints, the outline on a 72×26 grid, after scaling, a half
 * turn and a shift. The tests also check LogoGlyph's centred square and bars, AppIconView's size
 * ratios and its rendered image, and the shape ContinuousCorners produces.
 */
#include <gtest/gtest.h>

#include <QPainterPath>
#include <vector>

#include "LogoMark/AppIconView.h"
#include "LogoMark/ContinuousCorners.h"
#include "LogoMark/FolderBar.h"
#include "LogoMark/LogoGlyph.h"

using namespace kolvar::app;

namespace {

// The points the outline passes through: every move and line end, and the
// end of every curve (QPainterPath keeps quadratic curves as cubic ones).
std::vector<QPointF> onCurvePoints(const QPainterPath& path)
{
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        // QPainterPath stores a cubic as a CurveToElement followed by two CurveToDataElements; the
        // last data element in a run is the curve's end point, and the control points before it
        // are skipped.
        const bool curveEnd = element.type == QPainterPath::CurveToDataElement
                              && (i + 1 == path.elementCount()
                                  || path.elementAt(i + 1).type != QPainterPath::CurveToDataElement);
        if (element.isMoveTo() || element.isLineTo() || curveEnd) points.emplace_back(element.x, element.y);
    }
    return points;
}

// Twelve points, with the start repeated at the end because the outline closes on (0, 21).
const std::vector<QPointF> designPoints{
    {0, 21}, {0, 5}, {5, 0}, {22, 0}, {25.2, 1.6}, {29, 6}, {67, 6},
    {72, 11}, {72, 21}, {67, 26}, {5, 26}, {0, 21},
};

void expectPoints(const std::vector<QPointF>& actual, const std::vector<QPointF>& expected)
{
    // Sizes are checked first so the indexing below stays in range; a failed ASSERT leaves this
    // helper only.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // A tolerance of 1e-9 absorbs rounding from scaling and rotating the points.
        EXPECT_NEAR(actual[i].x(), expected[i].x(), 1e-9) << "point " << i;
        EXPECT_NEAR(actual[i].y(), expected[i].y(), 1e-9) << "point " << i;
    }
}

std::vector<QPointF> mapped(const std::function<QPointF(QPointF)>& map)
{
    std::vector<QPointF> points;
    for (QPointF p : designPoints) points.push_back(map(p));
    return points;
}

}  // namespace

TEST(FolderBarTest, PassesThroughTheDesignPointsScaledToTheRectangle)
{
    expectPoints(onCurvePoints(FolderBar::path(QRectF(0, 0, 72, 26), false)), designPoints);
    // A 144×52 rectangle doubles every design point, for example (29, 6) to (58, 12).
    expectPoints(onCurvePoints(FolderBar::path(QRectF(0, 0, 144, 52), false)),
                 mapped([](QPointF p) { return p * 2; }));
    // The axes scale independently.
    expectPoints(onCurvePoints(FolderBar::path(QRectF(0, 0, 36, 52), false)),
                 mapped([](QPointF p) { return QPointF(p.x() / 2, p.y() * 2); }));
}

TEST(FolderBarTest, TabOnRightIsAHalfTurnNotAMirror)
{
    const auto points = onCurvePoints(FolderBar::path(QRectF(0, 0, 72, 26), true));
    // A half turn maps (x, y) to (72 − x, 26 − y), so the first point (0, 21) becomes (72, 5).
    expectPoints(points, mapped([](QPointF p) { return QPointF(72 - p.x(), 26 - p.y()); }));
    EXPECT_EQ(points.front(), QPointF(72, 5));
    // The tab's flat edge runs along the bottom, from x = 67 to x = 50.
    EXPECT_EQ(points[2], QPointF(67, 26));
    // Design points (5, 0) and (22, 0) turn into (67, 26) and (50, 26).
    EXPECT_EQ(points[3], QPointF(50, 26));
}

TEST(FolderBarTest, MovesWithTheRectangleOrigin)
{
    for (bool tabOnRight : {false, true}) {
        const auto atOrigin = onCurvePoints(FolderBar::path(QRectF(0, 0, 72, 26), tabOnRight));
        std::vector<QPointF> moved;
        // Each point shifted by the rectangle's origin (10, 20) must match the path built at that
        // origin.
        for (QPointF p : atOrigin) moved.push_back(p + QPointF(10, 20));
        expectPoints(onCurvePoints(FolderBar::path(QRectF(10, 20, 72, 26), tabOnRight)), moved);
    }
}

TEST(LogoGlyphTest, DrawsInTheLargestCentredSquare)
{
    // For 100×50 the side is 50, centred at x = (100 − 50) / 2 = 25; for 72×144 it is 72, at y =
    // 10 + (144 − 72) / 2 = 46.
    EXPECT_EQ(LogoGlyph::square(QRectF(0, 0, 100, 50)), QRectF(25, 0, 50, 50));
    EXPECT_EQ(LogoGlyph::square(QRectF(10, 10, 72, 144)), QRectF(10, 46, 72, 72));

    const QRectF square(0, 0, 72, 72);
    // The bars use the 26-high design proportion; the lower bar starts at 41 = 5 + 26 + 10.
    EXPECT_EQ(LogoGlyph::topBar(square), QRectF(0, 5, 72, 26));
    EXPECT_EQ(LogoGlyph::bottomBar(square), QRectF(0, 41, 72, 26));  // 10 below the upper bar, 5 above the edge
}

TEST(AppIconViewTest, ProportionsScaleWithTheSize)
{
    // At size 104, the values are the fractions 0.225, 0.18, 0.12 and 0.05 of the size.
    EXPECT_DOUBLE_EQ(AppIconView::cornerRadius(104), 23.4);
    EXPECT_DOUBLE_EQ(AppIconView::glyphInset(104), 18.72);
    EXPECT_DOUBLE_EQ(AppIconView::shadowRadius(104), 12.48);
    EXPECT_DOUBLE_EQ(AppIconView::shadowOffset(104), 5.2);
}

TEST(AppIconViewTest, RendersAnOpaqueIconOnATransparentCanvas)
{
    const QImage image = AppIconView::render(128);
    ASSERT_EQ(image.size(), QSize(128, 128));
    // The corner pixel lies outside the rounded body, while (64, 20) lies inside it.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(64, 20)), 255);
    // The upper bar of the glyph is white, over the teal body.
    EXPECT_EQ(image.pixelColor(64, 46).rgb(), QColor(Qt::white).rgb());
}

TEST(ContinuousCornersTest, FillsTheRectangleButItsCorners)
{
    const QRectF rect(10, 10, 100, 60);
    const QPainterPath path = ContinuousCorners::roundedRect(rect, 12);
    // The rounding keeps the full bounds, but the point (11, 11) falls inside the corner's radius
    // of 12 and is left out.
    EXPECT_EQ(path.boundingRect(), rect);
    EXPECT_TRUE(path.contains(rect.center()));
    EXPECT_TRUE(path.contains(QPointF(60, 10.5)));  // the middle of the top edge
    EXPECT_FALSE(path.contains(QPointF(11, 11)));   // the corner itself
}
