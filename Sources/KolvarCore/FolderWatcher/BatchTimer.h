#pragma once

#include <chrono>
#include <optional>

namespace kolvar {

// Decides when a watcher's handler runs: the first change after a quiet
// spell at once, later changes gathered until `latency` has passed since the
// previous call. A quiet spell is `latency` without a call. A plain value with
// no clock of its own, so its rules can be checked with made-up times.
// Not thread-safe: the watchers' reader thread owns every timer.
class BatchTimer {
public:
    using Clock = std::chrono::steady_clock;

    explicit BatchTimer(Clock::duration latency) : latency_(latency) {}

    // Records a change seen at `now`. True when the handler should run now.
    bool noteChange(Clock::time_point now);
    // When the gathered changes are due, or nothing when none are waiting.
    std::optional<Clock::time_point> due() const;
    // True, and the gathered changes are handed over, when they are due at `now`.
    bool takeDue(Clock::time_point now);

private:
    Clock::duration latency_;
    std::optional<Clock::time_point> lastCall_;
    bool gathering_ = false;
};

}  // namespace kolvar
