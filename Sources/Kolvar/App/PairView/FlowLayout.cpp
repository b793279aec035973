/*
 * Lays out a QML item's visible children in wrapping rows by asking FlowLayoutRules where each
 * goes. Adding or removing a child, a child's implicit size or visibility changing, a new spacing
 * and a new width all just call polish(). The work then happens once, in updatePolish before the
 * next frame: it gathers the visible children, positions and sizes them, and sets the container's
 * own implicit size.
 */
#include "PairView/FlowLayout.h"

#include "PairView/FlowLayoutRules.h"

namespace kolvar::app {

FlowLayout::FlowLayout(QQuickItem* parent) : QQuickItem(parent)
{
    // The item only positions its children and draws nothing of its own, so the scene graph never
    // asks it for a node.
    setFlag(ItemHasContents, false);
}

void FlowLayout::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(spacing_, spacing)) return;
    spacing_ = spacing;
    polish();
    emit spacingChanged();
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemChildAddedChange) {
        QQuickItem* child = data.item;
        connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // Drops every connection from the removed child to this container, so a child moved
        // elsewhere no longer polishes it.
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void FlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only the width decides where rows wrap, so a change in height alone needs no new layout.
    if (newGeometry.width() != oldGeometry.width()) polish();
}

void FlowLayout::updatePolish()
{
    std::vector<QQuickItem*> children;
    std::vector<QSizeF> sizes;
    for (QQuickItem* child : childItems()) {
        // A hidden child keeps its last position and size and takes no room in any row.
        if (!child->isVisible()) continue;
        children.push_back(child);
        sizes.emplace_back(child->implicitWidth(), child->implicitHeight());
    }
    const auto corners = FlowLayoutRules::place(sizes, spacing_, width());
    for (std::size_t i = 0; i < children.size(); ++i) {
        children[i]->setPosition(corners[i]);
        children[i]->setSize(sizes[i]);
    }
    // The implicit width is one unbroken row, so a parent can offer the width that avoids
    // wrapping. For example, widths 40 and 30 with spacing 6 give 76. The implicit height follows
    // the rows at the current width.
    setImplicitWidth(FlowLayoutRules::size(sizes, spacing_, std::nullopt).width());
    setImplicitHeight(FlowLayoutRules::size(sizes, spacing_, width()).height());
}

}  // namespace kolvar::app
