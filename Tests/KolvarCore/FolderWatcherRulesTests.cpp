/*
 * Tests two pieces of the folder watcher. The batch timer calls the handler at once for a first
 * change, then gathers later changes within the latency into one call when the latency has passed.
 * The watch tree keeps paths right under detach and attach, moves a descriptor found again at a
 * new place, and refuses placements that would form a loop.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FolderWatcher/BatchTimer.h"
#include "FolderWatcher/WatchTree.h"

using namespace kolvar;

namespace {

using Clock = BatchTimer::Clock;

Clock::time_point at(double seconds)
{
    // A time point that many seconds after the clock's epoch, so test times read as plain numbers.
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

// The times at which a watcher with this timer calls its handler for changes
// at `changes` (in seconds, ascending), when the reader wakes exactly on time.
std::vector<double> callTimes(double latency, const std::vector<double>& changes)
{
    // Simulates a reader that wakes exactly when a call falls due. For changes 10, 10.2 and 11.3
    // with latency 1: 10 is called at once, 10.2 is gathered and due at 11, 11 is taken before
    // 11.3 is noted, and 11.3 falls within the latency of that call, so it is due at 12.
    BatchTimer timer(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(latency)));
    std::vector<double> calls;
    auto callDueBefore = [&](Clock::time_point limit) {
        // A due time later than the limit stays pending for a later wake.
        if (auto due = timer.due(); due && *due <= limit && timer.takeDue(*due))
            calls.push_back(std::chrono::duration<double>(due->time_since_epoch()).count());
    };
    for (double change : changes) {
        callDueBefore(at(change));
        if (timer.noteChange(at(change))) calls.push_back(change);
    }
    // Flushes the last gathered call, whatever its time.
    callDueBefore(Clock::time_point::max());
    return calls;
}

}  // namespace

TEST(FolderWatcherRules, FirstChangeAtOnceLaterOnesGatheredForTheLatency)
{
    struct Case {
        const char* what;
        std::vector<double> changes;
        std::vector<double> calls;
    };
    const Case cases[] = {
        {"one change", {10}, {10}},
        {"a burst is one call at once and one after the latency", {10, 10.1, 10.5, 10.9}, {10, 11}},
        {"a change after a quiet spell is called at once", {10, 12.5}, {10, 12.5}},
        {"a quiet spell is exactly the latency", {10, 11}, {10, 11}},
        {"changes soon after a gathered call are gathered again", {10, 10.2, 11.3}, {10, 11, 12}},
    };
    for (const Case& c : cases) EXPECT_EQ(callTimes(1.0, c.changes), c.calls) << c.what;
}

TEST(FolderWatcherRules, MovedFolderKeepsPathsBelowItRight)
{
    WatchTree tree;
    ASSERT_EQ(tree.place(1, WatchTree::none, "/r"), WatchTree::Placement::added);
    tree.place(2, 1, "a");
    tree.place(3, 2, "b");
    tree.place(4, 1, "x");

    // Detaching cuts descriptor 2 and every descriptor below it off from the root, so descriptor 3
    // has no path until 2 is attached again.
    tree.detach(2);
    EXPECT_EQ(tree.path(3), std::nullopt);
    tree.attach(2, 4, "a2");
    EXPECT_EQ(tree.path(3), "/r/x/a2/b");
    EXPECT_EQ(tree.child(1, "a"), std::nullopt);

    // Found again at a new place (after lost events): moved there.
    EXPECT_EQ(tree.place(3, 1, "b2"), WatchTree::Placement::moved);
    EXPECT_EQ(tree.path(3), "/r/b2");
    EXPECT_EQ(tree.place(3, 1, "b2"), WatchTree::Placement::unchanged);
}

TEST(FolderWatcherRules, FolderReachedTwiceIsNotLinkedIntoALoop)
{
    WatchTree tree;
    tree.place(1, WatchTree::none, "/r");
    tree.place(2, 1, "a");
    tree.place(3, 2, "b");
    // A bind mount of "a" inside "a/b", and of the root inside "a".
    EXPECT_EQ(tree.place(2, 3, "loop"), WatchTree::Placement::refused);
    EXPECT_EQ(tree.place(1, 2, "root"), WatchTree::Placement::refused);
    EXPECT_EQ(tree.path(3), "/r/a/b");

    // Erasing descriptor 2 takes its child 3 with it and returns both, leaving only the root.
    EXPECT_EQ(tree.erase(2).size(), 2u);
    EXPECT_EQ(tree.size(), 1u);
}
