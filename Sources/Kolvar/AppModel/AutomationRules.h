#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "Models/Timestamp.h"
#include "Schedule.h"

namespace kolvar {

// When a pair runs without the user, apart from the timers that carry it
// out: what a change reported on disk leads to, how long a check waits for
// the quiet window after a run, whether a check's preview goes on to sync,
// and when a schedule is due.
//
// A change seen while the pair runs, or in the quiet window after its run,
// may be the run's own or the user's: it leads to one check once the window
// is over. Any other change (re)starts the delayed sync, so that a burst of
// changes leads to one sync `changeDelay` after its last change.
//
// A plain value that reads the time only through the clock it is given, so
// that its rules can be checked with made-up times. Not thread-safe: the
// automation calls it on the main thread.
class AutomationRules {
public:
    using Clock = std::function<Timestamp()>;

    struct Timing {
        // How long after the last of a burst of changes their sync starts.
        std::chrono::milliseconds changeDelay;
        // How long after a run ends the changes seen are taken for its own.
        std::chrono::milliseconds quietWindow;
    };

    // What the rules need to know about a pair's state (see PairRuntime).
    struct Activity {
        bool busy = false;
        Timestamp quietUntil = distantPast;
    };

    // What to do next, and after how long.
    struct Step {
        enum class Kind {
            // Sync with the gathered changes; a pending delayed sync starts
            // its delay over.
            sync,
            // Check the pair (a preview that syncs when it finds something);
            // a check already pending keeps its time.
            check,
        };
        Kind kind;
        std::chrono::milliseconds after;

        friend bool operator==(const Step&, const Step&) = default;
    };

    AutomationRules(Timing timing, Clock clock);

    // The end of the quiet window of a run that ends now.
    Timestamp quietWindowEnd() const;
    // Zero once the pair is idle and its quiet window is over. While it
    // runs, the change delay: its window starts only when the run ends, so
    // it is looked at again then. Otherwise the time until just after the
    // window ends.
    std::chrono::milliseconds untilQuiet(const Activity& activity) const;
    // What a change reported now on disk leads to.
    Step afterChange(const Activity& activity) const;
    // When a check asked for now may look: at once (zero) when the pair is
    // quiet, else once it is.
    std::chrono::milliseconds checkAfter(const Activity& activity) const { return untilQuiet(activity); }
    // Whether a check goes on to sync: only when its preview made a plan,
    // and that plan has changes or the pair owes its baseline. A two-way
    // pair without a baseline syncs also when even, so that the baseline is
    // written before a removal on either side must be told from an item
    // that was never copied.
    static bool checkSyncs(bool planned, bool foundChanges, bool owesBaseline);
    // Whether a pair with this schedule, last synced at `lastSync` (never:
    // none), is due for a scheduled sync now. A pair that is off is never
    // due; one that never synced is due at once.
    bool scheduleDue(Schedule schedule, std::optional<Timestamp> lastSync) const;

private:
    Timing timing_;
    Clock clock_;
};

}  // namespace kolvar
