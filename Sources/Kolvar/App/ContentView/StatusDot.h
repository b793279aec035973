#pragma once

#include "PairRuntime.h"
#include "SyncPair.h"
#include "Theme/DotTone.h"

namespace kolvar::app {

// The coloured dot at the end of a pair's row: busy, error, missing folders,
// then whether changes wait. Unlike the status text, an error outranks
// missing folders here.
class StatusDot {
public:
    static DotTone color(const SyncPair& pair, const PairRuntime& state);
};

}  // namespace kolvar::app
