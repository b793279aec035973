#pragma once

#include <QQuickItem>

namespace kolvar::app {

// A QML container that places its visible children at their implicit sizes
// left to right, wrapping into rows as FlowLayoutRules says. Its implicit
// height follows the rows for its current width; its implicit width is the
// width of one unbroken row. Main thread only.
class FlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    explicit FlowLayout(QQuickItem* parent = nullptr);

    qreal spacing() const { return spacing_; }
    void setSpacing(qreal spacing);

signals:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    qreal spacing_ = 6;
};

}  // namespace kolvar::app
