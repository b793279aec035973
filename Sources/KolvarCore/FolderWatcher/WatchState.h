#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "FolderWatcher/BatchTimer.h"
#include "FolderWatcher/FolderWatcher.h"
#include "FolderWatcher/WatchBook.h"

namespace kolvar {

// Everything about one watcher that outlives the FolderWatcher object while a
// posted call or a request to the reader thread still refers to it.
struct WatchState : std::enable_shared_from_this<WatchState> {
    WatchState(std::vector<std::string> paths, BatchTimer::Clock::duration latency, FolderWatcher::BatchHandler action)
        : roots(std::move(paths)), handler(std::move(action)), present(roots.size(), false), timer(latency), rootWatches(roots.size())
    {
    }

    // The folder a root's watch was added to, so that another folder at the
    // same path later can be told from it.
    struct RootWatch {
        bool present = false;
        dev_t device = 0;
        ino_t inode = 0;
    };

    const std::vector<std::string> roots;
    const FolderWatcher::BatchHandler handler;

    // Set false by the destructor, on the poster's thread; a posted call
    // checks it on that same thread right before running the handler.
    std::atomic<bool> alive{true};
    std::atomic<bool> complete{true};
    std::atomic<std::size_t> folderCount{0};

    mutable std::mutex infoMutex;  // guards problem and present
    std::string problem;
    std::vector<bool> present;

    // Owned by the reader thread.
    WatchBook::Owner id = 0;
    BatchTimer timer;
    std::vector<RootWatch> rootWatches;
    bool attached = false;
    bool changedInBatch = false;
    // The batch being gathered: changed folders by root and path, with
    // whether the whole tree below is new.
    std::map<std::pair<std::size_t, std::string>, bool> pendingFolders;
    bool pendingLost = false;
    bool pendingRootsChanged = false;
};

}  // namespace kolvar
