#pragma once

#include <QSizeF>
#include <QPointF>
#include <optional>
#include <vector>

namespace kolvar::app {

// How a flow layout places children of given sizes left to right in rows:
// a child that would pass the available width starts a new row; one wider
// than the width alone keeps a row of its own, unshrunk. Each row is
// left-aligned and each child centred vertically in its row. Pure functions.
class FlowLayoutRules {
public:
    struct Row {
        std::vector<int> items;  // indices of the children, in order
        double width = 0;        // the children's widths plus the gaps
        double height = 0;       // the tallest child's height
        double y = 0;            // top of the row
    };

    // Rows for `available` width; none: unlimited, so one row.
    static std::vector<Row> arrange(const std::vector<QSizeF>& sizes, double spacing,
                                    std::optional<double> available);
    // The layout's size: the proposed width (else the widest row) by the
    // bottom of the last row.
    static QSizeF size(const std::vector<QSizeF>& sizes, double spacing, std::optional<double> available);
    // The top-left corner of every child, for bounds `width` wide at (0, 0).
    static std::vector<QPointF> place(const std::vector<QSizeF>& sizes, double spacing, double width);
};

}  // namespace kolvar::app
