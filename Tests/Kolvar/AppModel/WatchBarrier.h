#pragma once

#include <memory>

#include "FolderWatcher/FolderWatcher.h"
#include "Support/TempFolder.h"

namespace kolvar::test {

// Lets a test wait, without a fixed time, until every change made on disk
// before the call has reached the handlers of the process's watchers.
//
// All watchers share one event queue, read in order by one thread, and
// their handlers are posted in order to the main thread. The barrier writes
// into a folder of its own, watched with no latency, and waits until its
// handler has run; doing that twice makes sure that the reader's pass that
// saw the first write has posted all it had. Only watchers made with no
// latency (`watcherLatency = 0`) hand over everything by then: a watcher
// with a latency may still be gathering.
//
// REQUIRES: made and used on the main thread, after the model has started
// its automation (which installs the watchers' poster).
class WatchBarrier {
public:
    WatchBarrier();
    ~WatchBarrier();

    // Spins the event loop until the changes made so far are handed over;
    // false when that takes longer than 10 s.
    [[nodiscard]] bool pass();

private:
    bool roundTrip();

    TempFolder folder_;
    std::unique_ptr<FolderWatcher> watcher_;
    int calls_ = 0;
    int writes_ = 0;
};

}  // namespace kolvar::test
