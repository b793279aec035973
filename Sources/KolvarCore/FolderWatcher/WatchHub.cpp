#include "FolderWatcher/WatchHub.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "FolderWatcher/WatchState.h"

namespace kolvar {

namespace {

// Everything that can change what a scan of the folder would see. Closing a
// file written through a memory map is the only sign such a write gives.
constexpr std::uint32_t watchMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;

struct PosterSlot {
    std::mutex mutex;
    FolderWatcher::Poster poster;
};

// Never destroyed, like the hub: the reader thread may post while the
// process exits.
PosterSlot& posterSlot()
{
    static auto* slot = new PosterSlot;
    return *slot;
}

// A folder that is gone, or that turned into something else, is simply not
// watched; any other failure leaves a folder unwatched that should be.
bool isVanished(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP; }

// How often the roots' paths are checked for a folder that went away
// without an event (a parent renamed) or came back, or for another volume
// mounted over one.
constexpr auto rootCheckInterval = std::chrono::seconds(1);

// More changed folders than this in one batch are not listed: the owner
// looks at everything instead.
constexpr std::size_t batchFolderLimit = 10'000;

// Gives the error's text, whatever was thrown.
template <typename Work>
bool runCaught(Work&& work, std::string& message)
{
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "unknown error on the folder watchers' thread";
    }
    return false;
}

}  // namespace

WatchHub* WatchHub::shared()
{
    static auto* mutex = new std::mutex;
    static WatchHub* hub = nullptr;
    std::lock_guard lock(*mutex);
    if (hub) return hub;
    const int inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd < 0) return nullptr;
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        ::close(inotifyFd);
        return nullptr;
    }
    hub = new WatchHub(inotifyFd, wakeFd);
    return hub;
}

void WatchHub::setPoster(FolderWatcher::Poster poster)
{
    PosterSlot& slot = posterSlot();
    std::lock_guard lock(slot.mutex);
    slot.poster = std::move(poster);
}

WatchHub::WatchHub(int inotifyFd, int wakeFd) : inotifyFd_(inotifyFd), wakeFd_(wakeFd)
{
    std::thread([this] { run(); }).detach();
}

void WatchHub::attach(const std::shared_ptr<WatchState>& state)
{
    std::promise<void> done;
    auto finished = done.get_future();
    submit({state, true, &done});
    finished.wait();
}

void WatchHub::detach(const std::shared_ptr<WatchState>& state)
{
    // A call already posted checks this flag on this same thread.
    state->alive = false;
    submit({state, false, nullptr});
}

void WatchHub::limitWatches(std::optional<std::size_t> limit)
{
    std::lock_guard lock(mutex_);
    watchLimit_ = limit;
}

std::size_t WatchHub::queuedRequests()
{
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void WatchHub::submit(Request request)
{
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    const std::uint64_t one = 1;
    while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void WatchHub::run()
{
    pollfd fds[2] = {{inotifyFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (true) {
        const int dueIn = msUntilNextDue();
        const int checkIn = msUntilRootCheck();
        const int ready = ::poll(fds, 2, dueIn < 0 ? checkIn : (checkIn < 0 ? dueIn : std::min(dueIn, checkIn)));
        if (ready < 0) continue;  // EINTR; poll fails in no other way here
        std::string message;
        if (runCaught([&] { serve(fds); }, message)) continue;
        // The book may be half updated: no watcher can trust what it is
        // told from here on, but each keeps being told that something
        // changed, and the process lives on.
        for (const auto& [owner, state] : states_) markBroken(*state, message.c_str());
        runCaught([&] { finishBatch(); }, message);
    }
}

void WatchHub::serve(const pollfd (&fds)[2])
{
    if (fds[1].revents & POLLIN) {
        std::uint64_t count;
        while (::read(wakeFd_, &count, sizeof count) < 0 && errno == EINTR) {
        }
        std::vector<Request> requests;
        {
            std::lock_guard lock(mutex_);
            requests.swap(requests_);
        }
        for (Request& request : requests) carryOut(request);
    }
    // One buffer at a time, so a storm of events cannot hold back the
    // gathered calls that fall due meanwhile.
    if (fds[0].revents & POLLIN) readEvents(1);
    if (!states_.empty() && std::chrono::steady_clock::now() >= nextRootCheck_) checkRoots();
    deliverDue();
}

void WatchHub::carryOut(Request& request)
{
    WatchState& state = *request.state;
    if (!request.attach) {
        state.changedInBatch = false;
        changed_.erase(std::remove(changed_.begin(), changed_.end(), request.state), changed_.end());
        WatchBook::Effects effects;
        book_.removeOwner(state.id, effects);
        apply(effects);
        states_.erase(state.id);
        return;
    }
    // The creator waits for this request, whatever happens to it.
    std::string message;
    const bool attached = runCaught([&] {
        // Whatever is queued now happened before the watcher was asked for:
        // hand it to the watchers that were there, so that none of it
        // reaches the new one through a folder they share.
        int queued = 0;
        if (::ioctl(inotifyFd_, FIONREAD, &queued) == 0 && queued > 0) readEvents(static_cast<std::size_t>(queued));
        state.id = nextOwner_++;
        states_.emplace(state.id, request.state);
        book_.addOwner(state.id);
        watchRoots(state);
    }, message);
    if (!attached) markBroken(state, message.c_str());
    state.attached = true;
    refreshCounts();
    request.done->set_value();
}

void WatchHub::readEvents(std::size_t byteLimit)
{
    alignas(inotify_event) char buffer[64 * 1024];
    std::size_t consumed = 0;
    while (consumed < byteLimit) {
        const ssize_t got = ::read(inotifyFd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        consumed += static_cast<std::size_t>(got);
        for (const char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // The name is padded with zero bytes to the record's length.
            WatchEvent decoded{event->wd, event->mask, event->cookie, event->len ? std::string_view(event->name) : std::string_view()};
            WatchBook::Effects effects;
            book_.handle(decoded, effects);
            apply(effects);
            at += sizeof(inotify_event) + event->len;
        }
        finishBatch();
    }
    int queued = 0;
    if (::ioctl(inotifyFd_, FIONREAD, &queued) == 0 && queued == 0) {
        WatchBook::Effects effects;
        book_.settleMoves(effects);
        apply(effects);
        refreshCounts();
    }
}

void WatchHub::apply(WatchBook::Effects& effects)
{
    for (int wd : effects.toRemove) ::inotify_rm_watch(inotifyFd_, wd);
    auto stateOf = [&](WatchBook::Owner owner) -> WatchState* {
        auto found = states_.find(owner);
        return found == states_.end() ? nullptr : found->second.get();
    };
    for (WatchBook::Change& change : effects.changed) {
        WatchState* state = stateOf(change.owner);
        if (!state) continue;
        if (state->pendingFolders.size() < batchFolderLimit) {
            state->pendingFolders[{change.root, std::move(change.path)}] |= change.wholeTree;
        } else {
            state->pendingLost = true;
        }
        noteChange(*state);
    }
    for (WatchBook::Owner owner : effects.lost) {
        if (WatchState* state = stateOf(owner)) {
            state->pendingLost = true;
            noteChange(*state);
        }
    }
    for (const auto& [owner, root] : effects.rootsGone) {
        if (WatchState* state = stateOf(owner)) setPresent(*state, root, false);
    }
    for (WatchBook::Folder& folder : effects.toWatch) {
        if (auto found = states_.find(folder.owner); found != states_.end()) watchTree(*found->second, {std::move(folder)});
    }
    if (effects.rescan) rescanNeeded_ = true;
}

void WatchHub::finishBatch()
{
    const auto now = BatchTimer::Clock::now();
    std::vector<std::shared_ptr<WatchState>> callNow;
    std::vector<std::shared_ptr<WatchState>> changed;
    changed.swap(changed_);
    for (const auto& state : changed) {
        state->changedInBatch = false;
        if (state->timer.noteChange(now)) callNow.push_back(state);
    }
    for (const auto& state : callNow) deliver(state);
    if (rescanNeeded_) rescanAll();
    refreshCounts();
}

void WatchHub::rescanAll()
{
    rescanNeeded_ = false;
    for (const auto& [owner, state] : states_) watchRoots(*state);
}

void WatchHub::refreshCounts()
{
    for (const auto& [owner, state] : states_) state->folderCount = book_.folderCount(owner);
}

void WatchHub::checkRoots()
{
    nextRootCheck_ = std::chrono::steady_clock::now() + rootCheckInterval;
    for (const auto& [owner, held] : states_) {
        WatchState& state = *held;
        for (std::size_t root = 0; root < state.roots.size(); ++root) {
            struct stat info;
            const bool isFolder = ::stat(state.roots[root].c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            const auto& watched = state.rootWatches[root];
            if (watched.present && isFolder && watched.device == info.st_dev && watched.inode == info.st_ino) continue;
            if (watched.present) {
                // Another folder is at the path now, or none: the watched
                // one was moved away with a parent, or a volume was mounted
                // over it.
                WatchBook::Effects effects;
                book_.releaseRoot(owner, root, effects);
                apply(effects);
            }
            if (isFolder) watchTree(state, {{owner, WatchTree::none, state.roots[root], 0, root}});
        }
    }
    finishBatch();
}

int WatchHub::msUntilRootCheck() const
{
    if (states_.empty()) return -1;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextRootCheck_ - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
}

void WatchHub::setPresent(WatchState& state, std::size_t root, bool present)
{
    auto& watched = state.rootWatches[root];
    if (watched.present == present) return;
    watched.present = present;
    {
        std::lock_guard lock(state.infoMutex);
        state.present[root] = present;
    }
    // Whether the root was there when watching started is what the owner
    // checks first; only later comings and goings are news.
    if (!state.attached) return;
    state.pendingRootsChanged = true;
    state.pendingLost = true;
    noteChange(state);
}

void WatchHub::markBroken(WatchState& state, const char* message)
{
    state.complete = false;
    {
        std::lock_guard lock(state.infoMutex);
        if (state.problem.empty()) state.problem = message;
    }
    state.pendingLost = true;
    noteChange(state);
}

void WatchHub::watchRoots(WatchState& state)
{
    std::vector<WatchBook::Folder> roots;
    for (std::size_t root = 0; root < state.roots.size(); ++root) roots.push_back({state.id, WatchTree::none, state.roots[root], 0, root});
    watchTree(state, std::move(roots));
}

void WatchHub::watchTree(WatchState& state, std::vector<WatchBook::Folder> pending)
{
    while (!pending.empty()) {
        const WatchBook::Folder folder = std::move(pending.back());
        pending.pop_back();
        const bool isRoot = folder.parent == WatchTree::none;
        const int wd = addWatch(folder.path, isRoot);
        if (wd < 0) {
            if (!isVanished(errno)) state.complete = false;
            continue;
        }
        WatchBook::Effects refused;
        if (!book_.place(folder, wd, refused)) {
            apply(refused);
            continue;
        }
        if (isRoot) {
            struct stat info;
            if (::stat(folder.path.c_str(), &info) == 0) state.rootWatches[folder.root] = {state.rootWatches[folder.root].present, info.st_dev, info.st_ino};
            setPresent(state, folder.root, true);
        }
        listSubfolders(state, folder, wd, pending);
    }
}

int WatchHub::addWatch(const std::string& path, bool isRoot)
{
    // A root is the user's choice and may be reached through a link; below
    // it, links are never followed.
    const int wd = ::inotify_add_watch(inotifyFd_, path.c_str(), watchMask | (isRoot ? 0 : IN_DONT_FOLLOW));
    if (wd < 0 || book_.isWatched(wd)) return wd;
    std::lock_guard lock(mutex_);
    if (watchLimit_ && book_.watchCount() >= *watchLimit_) {
        ::inotify_rm_watch(inotifyFd_, wd);
        errno = ENOSPC;
        return -1;
    }
    return wd;
}

void WatchHub::listSubfolders(WatchState& state, const WatchBook::Folder& folder, int wd, std::vector<WatchBook::Folder>& pending)
{
    const bool isRoot = folder.parent == WatchTree::none;
    const int fd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW));
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (!isVanished(errno)) state.complete = false;
        if (fd >= 0) ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info;
            isFolder = ::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        if (!isFolder) continue;
        std::string path = folder.path + '/';
        const std::size_t nameStart = path.size();
        path += name;
        pending.push_back({state.id, wd, std::move(path), nameStart});
    }
    ::closedir(dir);
}

void WatchHub::noteChange(WatchState& state)
{
    if (state.changedInBatch) return;
    state.changedInBatch = true;
    changed_.push_back(state.shared_from_this());
}

void WatchHub::deliver(const std::shared_ptr<WatchState>& state)
{
    FolderWatcher::Poster poster;
    {
        PosterSlot& slot = posterSlot();
        std::lock_guard lock(slot.mutex);
        poster = slot.poster;
    }
    WatchBatch batch;
    batch.describable = !state->pendingLost && state->complete;
    batch.rootsChanged = state->pendingRootsChanged;
    for (auto& [where, wholeTree] : state->pendingFolders) batch.folders.push_back({where.first, where.second, wholeTree});
    state->pendingFolders.clear();
    state->pendingLost = false;
    state->pendingRootsChanged = false;
    // Without a poster there is no thread to hand the call to: it is dropped.
    if (!poster) return;
    std::string message;
    const bool posted = runCaught([&] {
        poster([state, batch = std::move(batch)] {
            if (state->alive) state->handler(batch);
        });
    }, message);
    if (!posted) {
        // The call is lost, and with it what it said: the next one says
        // nothing can be trusted.
        state->complete = false;
        std::lock_guard lock(state->infoMutex);
        if (state->problem.empty()) state->problem = message;
    }
}

void WatchHub::deliverDue()
{
    const auto now = BatchTimer::Clock::now();
    std::vector<std::shared_ptr<WatchState>> due;
    for (const auto& [owner, state] : states_) {
        if (state->timer.takeDue(now)) due.push_back(state);
    }
    for (const auto& state : due) deliver(state);
}

int WatchHub::msUntilNextDue() const
{
    std::optional<BatchTimer::Clock::time_point> next;
    for (const auto& [owner, state] : states_) {
        if (auto due = state->timer.due(); due && (!next || *due < *next)) next = due;
    }
    if (!next) return -1;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - BatchTimer::Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
}

}  // namespace kolvar
