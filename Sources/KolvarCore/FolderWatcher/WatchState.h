#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "FolderWatcher/BatchTimer.h"
#include "FolderWatcher/FolderWatcher.h"
#include "FolderWatcher/WatchBook.h"

namespace kolvar {

// Everything about one watcher that outlives the FolderWatcher object while a
// posted call or a request to the reader thread still refers to it.
struct WatchState : std::enable_shared_from_this<WatchState> {
    WatchState(std::vector<std::string> paths, BatchTimer::Clock::duration latency, FolderWatcher::Handler action)
        : roots(std::move(paths)), handler(std::move(action)), timer(latency)
    {
    }

    const std::vector<std::string> roots;
    const FolderWatcher::Handler handler;

    // Set false by the destructor, on the poster's thread; a posted call
    // checks it on that same thread right before running the handler.
    std::atomic<bool> alive{true};
    std::atomic<bool> complete{true};
    std::atomic<std::size_t> folderCount{0};

    // Owned by the reader thread.
    WatchBook::Owner id = 0;
    BatchTimer timer;
    bool changedInBatch = false;
};

}  // namespace kolvar
