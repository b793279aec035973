#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Executor/ProgressThrottle.h"

using namespace kolvar;

namespace {

// One call on the throttle at a time in seconds: a report in the middle of
// a run, the run's final report, or a report sent without asking.
struct Step {
    enum class Call { admit, admitFinal, note };
    Call call;
    double at;
    bool admitted = false;
};

struct Case {
    std::string name;
    double interval;
    std::vector<Step> steps;
};

using Call = Step::Call;

}  // namespace

TEST(ProgressThrottle, LetsReportsThroughAtMostOncePerInterval)
{
    const std::vector<Case> cases{
        {"the first report goes through at any time", 0.25, {{Call::admit, -1000.0, true}}},
        {"a report within the interval or at its very end waits; one after it goes",
         0.25,
         {{Call::admit, 10.0, true}, {Call::admit, 10.1, false}, {Call::admit, 10.25, false}, {Call::admit, 10.2501, true}}},
        // Reports refused do not push the window on: a stream faster than
        // the interval still gets one through per interval.
        {"a steady stream faster than the interval is thinned, not silenced",
         0.04,
         {{Call::admit, 0.0, true},
          {Call::admit, 0.03, false},
          {Call::admit, 0.06, true},
          {Call::admit, 0.09, false},
          {Call::admit, 0.12, true}}},
        // The executor tells of each change as it starts: a copy's bytes
        // wait a whole interval after that.
        {"a report sent without asking starts the interval again",
         0.25,
         {{Call::admit, 0.0, true}, {Call::note, 0.2, false}, {Call::admit, 0.3, false}, {Call::admit, 0.46, true}}},
        {"the final report goes through at once, and the next waits an interval after it",
         0.04,
         {{Call::admit, 0.0, true}, {Call::admitFinal, 0.01, true}, {Call::admit, 0.03, false}, {Call::admit, 0.051, true}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ProgressThrottle throttle(test.interval);
        for (const Step& step : test.steps) {
            SCOPED_TRACE("at " + std::to_string(step.at));
            switch (step.call) {
            case Call::admit: EXPECT_EQ(throttle.admit(SyncProgress{1, 10, 0, 0, "a"}, step.at), step.admitted); break;
            case Call::admitFinal: EXPECT_EQ(throttle.admit(SyncProgress{10, 10, 0, 0, "a"}, step.at), step.admitted); break;
            case Call::note: throttle.note(step.at); break;
            }
        }
    }
}
