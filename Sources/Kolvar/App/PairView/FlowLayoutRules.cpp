/*
 * Fills rows greedily in arrange(); size() and place() each call it and read its rows, so any
 * wrapping rule changed there reaches both of them.
 */
#include "PairView/FlowLayoutRules.h"

#include <algorithm>

namespace kolvar::app {

std::vector<FlowLayoutRules::Row> FlowLayoutRules::arrange(const std::vector<QSizeF>& sizes, double spacing,
                                                           std::optional<double> available)
{
    // Starts with one empty row. An empty input therefore still yields a row, at y 0 with height
    // 0.
    std::vector<Row> rows(1);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const double w = sizes[i].width();
        const double h = sizes[i].height();
        Row* row = &rows.back();
        // Wraps only when the row already holds a child, so a child wider than `available` sits
        // alone in its row. With available 100, spacing 6 and widths 50 and 50: 50 + 6 + 50 = 106
        // > 100, so the second child starts a row at y = 0 + 50's height + 6.
        if (!row->items.empty() && available && row->width + spacing + w > *available) {
            const double y = row->y + row->height + spacing;
            rows.push_back(Row{{}, 0, 0, y});
            row = &rows.back();
        }
        // The first child of a row adds no gap before it.
        row->width += w + (row->items.empty() ? 0 : spacing);
        row->height = std::max(row->height, h);
        row->items.push_back(static_cast<int>(i));
    }
    return rows;
}

QSizeF FlowLayoutRules::size(const std::vector<QSizeF>& sizes, double spacing, std::optional<double> available)
{
    if (sizes.empty()) return {available.value_or(0), 0};
    const auto rows = arrange(sizes, spacing, available);
    double widest = 0;
    for (const Row& row : rows) widest = std::max(widest, row.width);
    return {available.value_or(widest), rows.back().y + rows.back().height};
}

std::vector<QPointF> FlowLayoutRules::place(const std::vector<QSizeF>& sizes, double spacing, double width)
{
    std::vector<QPointF> corners(sizes.size());
    for (const Row& row : arrange(sizes, spacing, width)) {
        double x = 0;
        for (int item : row.items) {
            const QSizeF& size = sizes[static_cast<std::size_t>(item)];
            // Centres the child vertically in its row: a 10-high child in a 20-high row at y 30
            // gets its top at 35.
            corners[static_cast<std::size_t>(item)] = {x, row.y + (row.height - size.height()) / 2};
            x += size.width() + spacing;
        }
    }
    return corners;
}

}  // namespace kolvar::app
