/*
 * Carries out the rules the class declares, reading the time only through the injected clock.
 * Timestamps are seconds held as doubles, and chrono durations are turned into seconds before they
 * are compared or added.
 */
#include "AutomationRules.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kolvar {

AutomationRules::AutomationRules(Timing timing, Clock clock) : timing_(timing), clock_(std::move(clock)) {}

Timestamp AutomationRules::quietWindowEnd() const
{
    return clock_() + std::chrono::duration<double>(timing_.quietWindow).count();
}

std::chrono::milliseconds AutomationRules::untilQuiet(const Activity& activity) const
{
    if (activity.busy) return timing_.changeDelay;
    const Timestamp moment = clock_();
    // The window's last moment still belongs to it.
    if (moment > activity.quietUntil) return std::chrono::milliseconds::zero();
    const double left = std::max(0.0, activity.quietUntil - moment);
    // The +1 makes the timer fire just after the window's last moment, when moment > quietUntil
    // holds: 0.0004 s left gives ceil(0.4) = 1, plus 1, so 2 ms.
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(left * 1000.0)) + 1);
}

AutomationRules::Step AutomationRules::afterChange(const Activity& activity) const
{
    const std::chrono::milliseconds wait = untilQuiet(activity);
    if (wait > std::chrono::milliseconds::zero()) return {Step::Kind::check, wait};
    return {Step::Kind::sync, timing_.changeDelay};
}

bool AutomationRules::checkSyncs(bool planned, bool foundChanges, bool owesBaseline)
{
    return planned && (foundChanges || owesBaseline);
}

bool AutomationRules::scheduleDue(Schedule schedule, std::optional<Timestamp> lastSync) const
{
    if (schedule == Schedule::off) return false;
    const Timestamp due = lastSync.value_or(distantPast) + static_cast<double>(seconds(schedule));
    return clock_() >= due;
}

}  // namespace kolvar
