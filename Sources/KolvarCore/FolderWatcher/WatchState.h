#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "FolderWatcher/BatchTimer.h"
#include "FolderWatcher/FolderWatcher.h"
#include "FolderWatcher/WatchTree.h"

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
    // Held while the reader thread itself runs the handler (no poster), so
    // the destructor can wait for a call in progress.
    std::mutex deliveryMutex;

    // Owned by the reader thread.
    WatchTree tree;
    BatchTimer timer;
    bool changedInBatch = false;
    // Folders seen leaving by a rename, by its cookie, until the other half
    // of the rename says where they went.
    std::unordered_map<std::uint32_t, int> moving;
};

}  // namespace kolvar
