#pragma once

#include <QString>

#include "Models/SyncMode.h"

namespace kolvar::app {

// The symbol that stands for a sync mode in the sidebar's mode tile.
class ModeSymbol {
public:
    static QString of(SyncMode mode);
};

}  // namespace kolvar::app
