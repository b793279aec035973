#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "FolderWatcher/FolderWatcher.h"

struct inotify_event;

namespace kolvar {

struct WatchState;

// The process's one inotify instance and the one thread that reads it. Every
// watcher's tree, timer and watch descriptors belong to that reader thread;
// other threads reach them only through requests it carries out. Made on
// first use and never torn down: the thread lives as long as the process.
class WatchHub {
public:
    // The hub, or nothing when the system gives no inotify instance (it is
    // tried again on the next call). Safe from any thread.
    static WatchHub* shared();
    static void setPoster(FolderWatcher::Poster poster);

    // Watches every folder below the state's roots; returns once they are
    // watched. Changes queued before the call are never reported to it.
    void attach(const std::shared_ptr<WatchState>& state);
    // Stops the state's handler at once and gives its watches back later.
    // Called on the poster's thread (or, without a poster, on any thread).
    void detach(const std::shared_ptr<WatchState>& state);

    // For tests: watches beyond `limit` (in the whole process) fail as they
    // do when the system's limit is reached. Nothing lifts the limit.
    void limitWatches(std::optional<std::size_t> limit);

private:
    struct Request {
        std::shared_ptr<WatchState> state;
        bool attach = false;
        std::promise<void>* done = nullptr;
    };
    struct Folder {
        int parent;
        std::string path;
        std::size_t nameStart;
    };

    WatchHub(int inotifyFd, int wakeFd);
    void run();
    bool onReaderThread() const { return std::this_thread::get_id() == readerId_; }
    void submit(Request request);
    void carryOut(Request& request);

    void readEvents(std::size_t byteLimit);
    void handle(const inotify_event& event);
    void handleFor(WatchState& state, const inotify_event& event);
    void finishBatch();
    void settleMoves();
    void rescanAll();

    static std::vector<Folder> rootsOf(const WatchState& state);
    void watchTree(WatchState& state, std::vector<Folder> pending);
    int addWatch(const std::string& path, bool isRoot);
    void listSubfolders(WatchState& state, const Folder& folder, int wd, std::vector<Folder>& pending);
    void release(WatchState& state, int wd, bool kernelDropped);
    void forget(WatchState& state);

    void noteChange(WatchState& state);
    void deliver(const std::shared_ptr<WatchState>& state);
    void deliverDue();
    int msUntilNextDue() const;

    const int inotifyFd_;
    const int wakeFd_;
    std::thread::id readerId_;

    std::mutex mutex_;  // guards requests_ and watchLimit_
    std::vector<Request> requests_;
    std::optional<std::size_t> watchLimit_;

    // Reader thread only.
    std::vector<std::shared_ptr<WatchState>> states_;
    std::unordered_map<int, std::vector<WatchState*>> owners_;
    std::vector<WatchState*> changed_;
    bool rescanNeeded_ = false;
};

}  // namespace kolvar
