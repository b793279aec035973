#pragma once

#include <QString>

#include "PairRuntime.h"
#include "SyncPair.h"

namespace kolvar::app {

// The one-line status under a pair's name, in the sidebar and the tray panel.
class PairRow {
public:
    // The model's status rule (PairStatus), with the last sync worded by
    // Format::ago as of `now` (Unix seconds) in `locale`.
    static QString status(const SyncPair& pair, const PairRuntime& state, double now, const QString& locale);
};

}  // namespace kolvar::app
