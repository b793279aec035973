/*
 * Table tests for the one-line status text and the dot tone of a pair row. Each case pairs a
 * SyncPair with a PairRuntime built by small helpers, and the first rule that matches, in a fixed
 * order, must decide the result. The status is read at a fixed clock and in the en_US locale, so
 * relative times and grouped counts stay stable.
 */
#include <gtest/gtest.h>

#include "ContentView/PairRow.h"
#include "ContentView/StatusDot.h"

using namespace kolvar;
using namespace kolvar::app;

namespace {

// A fixed time in seconds; lastSync values are set relative to it, so the relative texts never
// depend on the real clock.
constexpr double clockNow = 1'700'000'000;
using Phase = PairRuntime::Phase;

// Folders are the placeholders "/a" and "/b"; a false flag leaves that side unset.
SyncPair pairWith(bool left, bool right, std::optional<double> lastSync = std::nullopt)
{
    SyncPair pair = SyncPair::make(left ? std::optional<QString>("/a") : std::nullopt,
                                   right ? std::optional<QString>("/b") : std::nullopt);
    pair.lastSync = lastSync;
    return pair;
}

SyncPlan planOf(int changes)
{
    SyncPlan plan;
    // Each change is an addition named f0, f1, ..., so only the count matters to the rules.
    for (int i = 0; i < changes; ++i) plan.changes.push_back(Change{Change::Kind::add, "f" + std::to_string(i)});
    return plan;
}

// Fields left out stay empty, which the cases use for "no error", "no plan" and "no report yet".
PairRuntime stateWith(Phase phase, std::optional<QString> error = std::nullopt, std::optional<SyncPlan> plan = std::nullopt,
                      std::optional<SyncProgress> progress = std::nullopt)
{
    PairRuntime state;
    state.phase = phase;
    state.error = std::move(error);
    state.plan = std::move(plan);
    state.progress = std::move(progress);
    return state;
}

SyncProgress progressOf(std::int64_t done, std::int64_t total)
{
    SyncProgress progress;
    progress.bytesDone = done;
    progress.bytesTotal = total;
    return progress;
}

}  // namespace

TEST(PairRowStatusTest, FirstMatchingRuleGivesTheText)
{
    struct Case {
        const char* what;
        SyncPair pair;
        PairRuntime state;
        QString expected;
    };
    // Order checked: scanning, then syncing, then a missing folder, then an error, then the plan.
    // The percentage is floored, so 999 of 1000 bytes reads 99%, and syncing without a report
    // reads 0%. A lastSync 10 s before the clock reads "just now" and 3 × 3600 s reads "3 hours
    // ago". 1500 changes read "1,500" in en_US.
    const Case cases[] = {
        {"scanning outranks an old error and missing folders", pairWith(false, true),
         stateWith(Phase::scanning, "gone"), QStringLiteral("Comparing\u2026")},
        {"syncing before the first report", pairWith(true, true), stateWith(Phase::syncing), "Syncing 0%"},
        {"the percentage drops its fraction", pairWith(true, true),
         stateWith(Phase::syncing, {}, planOf(3), progressOf(999, 1000)), "Syncing 99%"},
        {"missing folders outrank an error", pairWith(true, false), stateWith(Phase::idle, "gone"), "Choose folders"},
        {"an error", pairWith(true, true), stateWith(Phase::idle, "gone", planOf(2)), "Needs attention"},
        {"no plan, never synced", pairWith(true, true), stateWith(Phase::idle), "Not synced yet"},
        {"empty plan, synced 10 s ago", pairWith(true, true, clockNow - 10), stateWith(Phase::idle, {}, planOf(0)),
         QStringLiteral("Even \u00B7 synced just now")},
        {"empty plan, synced 3 hours ago", pairWith(true, true, clockNow - 3 * 3600), stateWith(Phase::idle, {}, planOf(0)),
         QStringLiteral("Even \u00B7 synced 3 hours ago")},
        {"one change is singular", pairWith(true, true), stateWith(Phase::idle, {}, planOf(1)), "1 change waiting"},
        {"counts are grouped", pairWith(true, true), stateWith(Phase::idle, {}, planOf(1500)),
         "1,500 changes waiting"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PairRow::status(c.pair, c.state, clockNow, "en_US"), c.expected) << c.what;
    }
}

TEST(StatusDotTest, FirstMatchingRuleGivesTheTone)
{
    struct Case {
        const char* what;
        SyncPair pair;
        PairRuntime state;
        DotTone expected;
    };
    // Unlike the status text, the dot ranks an error above a missing folder. An idle pair with an
    // error and a missing folder reads "Choose folders" but gets the removed tone. No plan and an
    // empty plan both give the added tone, and any waiting change gives the conflict tone.
    const Case cases[] = {
        {"busy outranks an error", pairWith(true, true), stateWith(Phase::scanning, "gone"), DotTone::accent},
        {"syncing", pairWith(true, true), stateWith(Phase::syncing), DotTone::accent},
        {"an error outranks missing folders", pairWith(false, true), stateWith(Phase::idle, "gone"),
         DotTone::removed},
        {"missing folders", pairWith(true, false), stateWith(Phase::idle), DotTone::muted},
        {"no plan yet", pairWith(true, true), stateWith(Phase::idle), DotTone::added},
        {"an empty plan", pairWith(true, true), stateWith(Phase::idle, {}, planOf(0)), DotTone::added},
        {"changes waiting", pairWith(true, true), stateWith(Phase::idle, {}, planOf(1)), DotTone::conflict},
    };
    for (const Case& c : cases) EXPECT_EQ(StatusDot::color(c.pair, c.state), c.expected) << c.what;
}
