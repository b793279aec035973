#pragma once

#include <limits>

#include "Executor/SyncProgress.h"

namespace kolvar {

// Decides which progress reports of a run reach the screen: at most one per
// `interval` seconds, and always the final one (completed == total), so the
// first and the last report are never dropped. Used on the engine's thread
// by one run only; not shared.
class ProgressThrottle {
public:
    static constexpr double interval = 0.04;

    // `now` in seconds on any steady clock. Notes the time when it admits.
    bool admit(const SyncProgress& progress, double now)
    {
        if (now - lastForwarded_ > interval || progress.completed == progress.total) {
            lastForwarded_ = now;
            return true;
        }
        return false;
    }

private:
    double lastForwarded_ = -std::numeric_limits<double>::infinity();
};

}  // namespace kolvar
