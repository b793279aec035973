#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QTimer>

namespace kolvar::app {

// The flow connector's track: a dashed accent line, and while `active` the
// three dots of FlowConnectorRules moving along it, redrawn about every
// display frame. When `active` turns false the dots vanish at once.
class FlowTrack : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool twoWay READ twoWay WRITE setTwoWay NOTIFY twoWayChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit FlowTrack(QQuickItem* parent = nullptr);

    bool active() const { return active_; }
    void setActive(bool active);
    bool twoWay() const { return twoWay_; }
    void setTwoWay(bool twoWay);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void activeChanged();
    void twoWayChanged();
    void colorChanged();

private:
    bool active_ = false;
    bool twoWay_ = false;
    QColor color_;
    QTimer frames_;
};

}  // namespace kolvar::app
