#include "LogoMark/AppIconView.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "LogoMark/ContinuousCorners.h"
#include "LogoMark/LogoGlyph.h"
#include "Theme/Theme.h"

namespace kolvar::app {

namespace {

// One pass of a box blur of `radius` over a premultiplied image, along its
// rows (`horizontal`) or its columns: each pixel becomes the mean of the
// 2 * radius + 1 pixels around it, those outside the image counting as clear.
void boxBlur(QImage& image, int radius, bool horizontal)
{
    const int length = horizontal ? image.width() : image.height();
    const int lines = horizontal ? image.height() : image.width();
    const int window = 2 * radius + 1;
    std::vector<QRgb> source(static_cast<std::size_t>(length));
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](int i) -> QRgb& {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(horizontal ? line : i));
            return row[horizontal ? i : line];
        };
        for (int i = 0; i < length; ++i) source[static_cast<std::size_t>(i)] = at(i);

        int alpha = 0, red = 0, green = 0, blue = 0;
        const auto add = [&](int i, int sign) {
            if (i < 0 || i >= length) return;
            const QRgb pixel = source[static_cast<std::size_t>(i)];
            alpha += sign * qAlpha(pixel);
            red += sign * qRed(pixel);
            green += sign * qGreen(pixel);
            blue += sign * qBlue(pixel);
        };
        for (int i = -radius; i <= radius; ++i) add(i, 1);
        for (int i = 0; i < length; ++i) {
            at(i) = qRgba(red / window, green / window, blue / window, alpha / window);
            add(i - radius, -1);
            add(i + radius + 1, 1);
        }
    }
}

// A Gaussian blur of the given radius, approximated by three box blurs.
void blur(QImage& image, qreal radius)
{
    const int box = std::max(1, static_cast<int>(std::lround(radius / 3)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(image, box, true);
        boxBlur(image, box, false);
    }
}

void paintShadow(QPainter& painter, QPointF origin, qreal size)
{
    const qreal margin = AppIconView::shadowMargin(size);
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal side = size + 2 * margin;
    QImage shadow(QSize(std::ceil(side * scale), std::ceil(side * scale)), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter shape(&shadow);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.scale(scale, scale);
        QColor color = Theme::tealDeep();
        color.setAlphaF(0.35f);
        shape.fillPath(ContinuousCorners::roundedRect(QRectF(margin, margin, size, size), AppIconView::cornerRadius(size)),
                       color);
    }
    blur(shadow, AppIconView::shadowRadius(size) * scale / 2);
    const QPointF topLeft = origin - QPointF(margin, margin - AppIconView::shadowOffset(size));
    painter.drawImage(QRectF(topLeft, QSizeF(side, side)), shadow);
}

}  // namespace

void AppIconView::paint(QPainter& painter, QPointF origin, qreal size)
{
    if (size <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintShadow(painter, origin, size);

    const QRectF square(origin, QSizeF(size, size));
    QLinearGradient gradient(square.center().x(), square.top(), square.center().x(), square.bottom());
    gradient.setColorAt(0, Theme::tealBright());
    gradient.setColorAt(1, Theme::tealDeep());
    painter.fillPath(ContinuousCorners::roundedRect(square, cornerRadius(size)), gradient);

    const qreal inset = glyphInset(size);
    LogoGlyph::paint(painter, square.adjusted(inset, inset, -inset, -inset), Qt::white, Theme::foam());
    painter.restore();
}

QImage AppIconView::render(int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The blur reaches 0.12 s on every side; leaving that much room around
    // the square keeps all but the faintest edge of the shadow in the image.
    const qreal size = pixels / (1 + 2 * shadowRadius(1.0));
    QPainter painter(&image);
    const qreal left = (pixels - size) / 2;
    const qreal top = (pixels - size) / 2 - shadowOffset(size) / 2;
    paint(painter, QPointF(left, top), size);
    return image;
}

}  // namespace kolvar::app
