/*
 * Carries out the timer's rules: noteChange either calls at once or starts gathering, and takeDue
 * hands the gathered changes over once due() has passed, `latency` after the previous call.
 */
#include "FolderWatcher/BatchTimer.h"

namespace kolvar {

bool BatchTimer::noteChange(Clock::time_point now)
{
    if (gathering_) return false;
    if (!lastCall_ || now - *lastCall_ >= latency_) {
        lastCall_ = now;
        return true;
    }
    // With a latency of 1 s, a call at 0 and a change at 0.4, this gathers, and due() gives 1.0.
    gathering_ = true;
    return false;
}

std::optional<BatchTimer::Clock::time_point> BatchTimer::due() const
{
    if (!gathering_) return std::nullopt;
    return *lastCall_ + latency_;
}

bool BatchTimer::takeDue(Clock::time_point now)
{
    const auto dueTime = due();
    if (!dueTime || now < *dueTime) return false;
    gathering_ = false;
    lastCall_ = now;
    return true;
}

}  // namespace kolvar
