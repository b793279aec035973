#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FolderWatcher/WatchBatch.h"

namespace kolvar {

struct WatchState;

// Tells its owner that something changed somewhere below a set of folders:
// one handler call per batch of changes, the first change after a quiet
// spell at once, later ones gathered for `latency` seconds. With a batch
// handler each call also says which folders changed (see WatchBatch). Runs
// from creation until destroyed; no call arrives after the destructor
// returns, not even one already queued.
//
// Every folder below the paths is watched, and folders made or moved in
// later are watched as they appear; symbolic links below the paths are never
// followed. A lost batch of events (the system's queue overflowed) counts as
// a change. A watched folder that disappears, or whose volume is unmounted,
// just stops being watched.
//
// The paths themselves (the roots) are watched by path: when a root is
// deleted, moved away or unmounted, what was below it stops being watched
// and the owner gets a call; the path is then checked about once a second,
// and when a folder is there again (the same one or another) it is watched
// anew and the owner gets a call. A root that is missing at creation is not
// an error: it is watched once it appears.
//
// Handlers are delivered through the process's poster (see setPoster), which
// the application points at its main thread. All watchers of a process share
// one inotify instance and one reader thread.
class FolderWatcher {
public:
    using Handler = std::function<void()>;
    using BatchHandler = std::function<void(const WatchBatch&)>;
    // Runs a task on the thread that owns the watchers (the main thread).
    using Poster = std::function<void(std::function<void()>)>;

    // Installs the poster for every watcher of the process. Handlers are
    // called only through it: without one, batches are dropped.
    static void setPoster(Poster poster);

    // Starts watching every folder below each of `paths` and returns once
    // they are watched. Changes made before the call are not reported. Gives
    // nothing only when the system refuses to give an event queue at all; a
    // missing path is not an error, it is just not watched.
    // REQUIRES: called on the poster's thread.
    static std::unique_ptr<FolderWatcher> create(std::vector<std::string> paths, double latency, Handler handler);
    // The same, with each call saying where the changes are.
    // REQUIRES: called on the poster's thread.
    static std::unique_ptr<FolderWatcher> create(std::vector<std::string> paths, double latency, BatchHandler handler);

    // REQUIRES: called on the poster's thread.
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // False when the system's watch limit (or an unreadable folder) left some
    // folder below the paths unwatched, or when the watchers' thread met an
    // error it could not place (see problem()); what is watched keeps
    // working. Once false it stays false. Safe from any thread.
    bool isComplete() const;
    // The first error that made the watch incomplete, as its text; "" when
    // none did (or only the watch limit or an unreadable folder did). Safe
    // from any thread.
    std::string problem() const;
    // For each of the paths, in order: whether a folder is watched there
    // now. Safe from any thread.
    std::vector<bool> rootsPresent() const;
    // How many folders are watched now, the paths themselves included. Safe
    // from any thread.
    std::size_t watchedFolderCount() const;

private:
    FolderWatcher() = default;
    std::shared_ptr<WatchState> state_;
};

}  // namespace kolvar
