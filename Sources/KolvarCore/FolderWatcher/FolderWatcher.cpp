/*
 * Builds each watcher as a handle on a WatchState that the shared hub fills in from its own
 * thread. create makes the state, attaches it and waits until the roots are watched, then keeps
 * it. The destructor detaches the state. The getters read its fields, and take the state's mutex
 * for the problem text and root presence.
 */
#include "FolderWatcher/FolderWatcher.h"

#include <algorithm>
#include <chrono>

#include "FolderWatcher/WatchHub.h"
#include "FolderWatcher/WatchState.h"

namespace kolvar {

void FolderWatcher::setPoster(Poster poster) { WatchHub::setPoster(std::move(poster)); }

std::unique_ptr<FolderWatcher> FolderWatcher::create(std::vector<std::string> paths, double latency, Handler handler)
{
    // The plain handler ignores what the batch says.
    return create(std::move(paths), latency, BatchHandler([handler = std::move(handler)](const WatchBatch&) { handler(); }));
}

std::unique_ptr<FolderWatcher> FolderWatcher::create(std::vector<std::string> paths, double latency, BatchHandler handler)
{
    WatchHub* hub = WatchHub::shared();
    if (!hub) return nullptr;
    // A negative latency counts as zero; 0.25, for example, becomes 250 ms of the timer's clock.
    const auto gathering = std::chrono::duration_cast<BatchTimer::Clock::duration>(std::chrono::duration<double>(std::max(latency, 0.0)));
    auto state = std::make_shared<WatchState>(std::move(paths), gathering, std::move(handler));
    hub->attach(state);
    std::unique_ptr<FolderWatcher> watcher(new FolderWatcher());
    watcher->state_ = std::move(state);
    return watcher;
}

FolderWatcher::~FolderWatcher()
{
    // A watcher exists only once the hub does, so this finds it.
    WatchHub::shared()->detach(state_);
}

bool FolderWatcher::isComplete() const { return state_->complete; }

std::size_t FolderWatcher::watchedFolderCount() const { return state_->folderCount; }

std::string FolderWatcher::problem() const
{
    std::lock_guard lock(state_->infoMutex);
    return state_->problem;
}

std::vector<bool> FolderWatcher::rootsPresent() const
{
    std::lock_guard lock(state_->infoMutex);
    return state_->present;
}

}  // namespace kolvar
