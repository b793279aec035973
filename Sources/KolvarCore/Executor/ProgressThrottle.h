#pragma once

#include <chrono>
#include <limits>

#include "Executor/SyncProgress.h"

namespace kolvar {

// Decides which of a run's progress reports go on: at most one per
// interval, so that a bar moves smoothly without a report for every chunk of
// a copy or every file of thousands. The final report of a run
// (completed == total) always goes on, so that a bar never stops short.
//
// A rule with no clock of its own: callers give the time, in seconds on a
// steady clock (see steadyNow), and tests give a table of times. The
// executor lets a copy's bytes through a few times a second
// (copyInterval); the application lets reports through to the screen 25
// times a second (screenInterval).
//
// REQUIRES: one thread at a time; one throttle per run.
class ProgressThrottle {
public:
    static constexpr double screenInterval = 0.04;
    static constexpr double copyInterval = 0.25;

    explicit ProgressThrottle(double interval = screenInterval) : interval_(interval) {}

    double interval() const { return interval_; }

    // True when more than the interval has passed since the last report let
    // through or noted (or none was); notes `now` when it answers true.
    bool admit(double now)
    {
        if (now - last_ <= interval_) return false;
        last_ = now;
        return true;
    }
    // The same, and always true for the final report of a run.
    bool admit(const SyncProgress& progress, double now)
    {
        if (progress.completed == progress.total) {
            last_ = now;
            return true;
        }
        return admit(now);
    }
    // Notes a report that went on without asking (a change about to be
    // applied, say): the next one waits a whole interval from `now`.
    void note(double now) { last_ = now; }

    // Seconds on the steady clock.
    static double steadyNow()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

private:
    double interval_;
    double last_ = -std::numeric_limits<double>::infinity();
};

}  // namespace kolvar
