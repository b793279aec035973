#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "FolderWatcher/FolderWatcher.h"
#include "FolderWatcher/WatchBook.h"

struct pollfd;

namespace kolvar {

struct WatchState;

// The process's one inotify instance and the one thread that reads it. The
// book of watched folders, every watcher's timer and the watch descriptors
// belong to that reader thread; other threads reach them only through
// requests it carries out. Handlers are only ever called through the poster.
// Made on first use and never torn down: the thread lives as long as the
// process.
class WatchHub {
public:
    // The hub, or nothing when the system gives no inotify instance (it is
    // tried again on the next call). Safe from any thread.
    static WatchHub* shared();
    static void setPoster(FolderWatcher::Poster poster);

    // Watches every folder below the state's roots; returns once they are
    // watched. Changes queued before the call are never reported to it.
    // REQUIRES: not called on the reader thread (a poster that runs tasks
    // in place must not make watchers from a handler).
    void attach(const std::shared_ptr<WatchState>& state);
    // Stops the state's handler at once and gives its watches back later.
    // REQUIRES: called on the poster's thread.
    void detach(const std::shared_ptr<WatchState>& state);

    // For tests: watches beyond `limit` (in the whole process) fail as they
    // do when the system's limit is reached. Nothing lifts the limit.
    void limitWatches(std::optional<std::size_t> limit);
    // For tests: how many attach and detach requests wait for the reader
    // thread, so that a test can hold that thread until one is made.
    std::size_t queuedRequests();

private:
    struct Request {
        std::shared_ptr<WatchState> state;
        bool attach = false;
        std::promise<void>* done = nullptr;
    };

    WatchHub(int inotifyFd, int wakeFd);
    void run();
    void serve(const pollfd (&fds)[2]);
    void submit(Request request);
    void carryOut(Request& request);

    void readEvents(std::size_t byteLimit);
    void apply(WatchBook::Effects& effects);
    void finishBatch();
    void rescanAll();
    void refreshCounts();
    void checkRoots();
    int msUntilRootCheck() const;
    void setPresent(WatchState& state, std::size_t root, bool present);
    void markBroken(WatchState& state, const char* message);

    void watchRoots(WatchState& state);
    void watchTree(WatchState& state, std::vector<WatchBook::Folder> pending);
    int addWatch(const std::string& path, bool isRoot);
    void listSubfolders(WatchState& state, const WatchBook::Folder& folder, int wd, std::vector<WatchBook::Folder>& pending);

    void noteChange(WatchState& state);
    void deliver(const std::shared_ptr<WatchState>& state);
    void deliverDue();
    int msUntilNextDue() const;

    const int inotifyFd_;
    const int wakeFd_;

    std::mutex mutex_;  // guards requests_ and watchLimit_
    std::vector<Request> requests_;
    std::optional<std::size_t> watchLimit_;

    // Reader thread only.
    WatchBook book_;
    WatchBook::Owner nextOwner_ = 1;
    std::unordered_map<WatchBook::Owner, std::shared_ptr<WatchState>> states_;
    std::vector<std::shared_ptr<WatchState>> changed_;
    bool rescanNeeded_ = false;
    std::chrono::steady_clock::time_point nextRootCheck_;
};

}  // namespace kolvar
