/*
 * Computes the three dots' positions and opacities from a time value and the mode, maps a position
 * to an x coordinate on the track, and picks the arrow symbol.
 */
#include "PairView/FlowConnectorRules.h"

#include <cmath>
#include <numbers>

namespace kolvar::app {

std::array<FlowConnectorRules::Dot, 3> FlowConnectorRules::dots(double referenceSeconds, SyncMode mode)
{
    const double base = referenceSeconds * 0.9;
    const std::array<double, 3> offsets{0.0, 1.0 / 3.0, 2.0 / 3.0};
    std::array<Dot, 3> dots;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const double value = base + offsets[i];
        // Taking the fractional part wraps each dot back to 0. At base 2.5 the dots sit at 0.5,
        // 0.833 and 0.167.
        double position = value - std::floor(value);
        // In two-way mode the middle dot is mirrored, so it moves right to left.
        if (i == 1 && mode == SyncMode::twoWay) position = 1.0 - position;
        dots[i] = {position, std::sin(position * std::numbers::pi)};
    }
    return dots;
}

double FlowConnectorRules::dotX(double position, double width)
{
    // A track 112 wide puts position 0.5 at 6 + 100 · 0.5 = 56.
    return 6.0 + (width - 12.0) * position;
}

QString FlowConnectorRules::arrowSymbol(SyncMode mode)
{
    return mode == SyncMode::twoWay ? QStringLiteral("arrow.left.arrow.right") : QStringLiteral("arrow.right");
}

}  // namespace kolvar::app
