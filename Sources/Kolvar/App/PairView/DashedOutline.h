#pragma once

#include <QColor>
#include <QQuickPaintedItem>

namespace kolvar::app {

// A rounded rectangle's outline drawn inside the item's edge, solid or
// dashed (`dash` points on, `gap` points off; a dash of 0 draws it solid).
// The folder tiles and the add-pattern field use it; a plain Rectangle
// border cannot be dashed.
class DashedOutline : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color MEMBER color_ WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal radius MEMBER radius_ WRITE setRadius NOTIFY changed)
    Q_PROPERTY(qreal lineWidth MEMBER lineWidth_ WRITE setLineWidth NOTIFY changed)
    Q_PROPERTY(qreal dash MEMBER dash_ WRITE setDash NOTIFY changed)
    Q_PROPERTY(qreal gap MEMBER gap_ WRITE setGap NOTIFY changed)

public:
    explicit DashedOutline(QQuickItem* parent = nullptr);

    void setColor(const QColor& color);
    void setRadius(qreal radius);
    void setLineWidth(qreal width);
    void setDash(qreal dash);
    void setGap(qreal gap);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    template <typename T>
    void set(T& field, const T& value);

    QColor color_;
    qreal radius_ = 0;
    qreal lineWidth_ = 1;
    qreal dash_ = 0;
    qreal gap_ = 0;
};

}  // namespace kolvar::app
