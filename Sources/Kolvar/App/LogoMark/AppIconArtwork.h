#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kolvar::app {

// The drawn application icon as a Qt Quick item. Its implicit size includes
// the shadow's margin on every side, so it is placed `margin` up and left of
// where the icon's square should sit (AppIconView.qml does that).
class AppIconArtwork : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal iconSize READ iconSize WRITE setIconSize NOTIFY iconSizeChanged)
    Q_PROPERTY(qreal margin READ margin NOTIFY iconSizeChanged)
public:
    explicit AppIconArtwork(QQuickItem* parent = nullptr);

    qreal iconSize() const { return iconSize_; }
    void setIconSize(qreal size);
    qreal margin() const;

    void paint(QPainter* painter) override;

signals:
    void iconSizeChanged();

private:
    qreal iconSize_ = 0;
};

}  // namespace kolvar::app
