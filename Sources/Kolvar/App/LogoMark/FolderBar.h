#pragma once

#include <QPainterPath>
#include <QRectF>

namespace kolvar::app {

// The silhouette of a folder with its tab, drawn on a 72 × 26 design grid
// and stretched to fill any rectangle (the two axes scale independently).
class FolderBar {
public:
    // The closed outline in `rect`. With `tabOnRight` the outline is turned
    // half a turn about the rectangle's centre, so the tab ends at the bottom
    // right.
    static QPainterPath path(const QRectF& rect, bool tabOnRight);
};

}  // namespace kolvar::app
