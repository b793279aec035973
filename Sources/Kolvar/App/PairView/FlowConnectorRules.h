#pragma once

#include <QString>
#include <array>

#include "Models/SyncMode.h"

namespace kolvar::app {

// The flow connector between the folder tiles: its arrow, its swap button
// and the three dots that cross its track while a sync runs. Pure functions.
class FlowConnectorRules {
public:
    // One dot: how far along the track it is (0 at the left end, below 1 at
    // the right) and its opacity, sin(position · π), so that dots fade in at
    // one end and out at the other.
    struct Dot {
        double position = 0;
        double opacity = 0;
    };

    // The dots at `referenceSeconds` (seconds since 2001-01-01 UTC): each
    // crosses in 1/0.9 s, a third of a crossing apart; in two-way mode the
    // middle one runs from right to left.
    static std::array<Dot, 3> dots(double referenceSeconds, SyncMode mode);
    // The centre of a dot on a track `width` wide, 6 points in from each end.
    static double dotX(double position, double width);

    // "arrow.left.arrow.right" in two-way mode, else "arrow.right".
    static QString arrowSymbol(SyncMode mode);
    // Swapping makes no sense in two-way mode (the button is hidden but keeps
    // its place) and waits while a sync runs.
    static bool swapShown(SyncMode mode) { return mode != SyncMode::twoWay; }
    static bool swapEnabled(SyncMode mode, bool active) { return swapShown(mode) && !active; }
};

}  // namespace kolvar::app
