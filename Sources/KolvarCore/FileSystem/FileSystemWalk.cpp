#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "FileSystem/FileSystem.h"

// The walks, composed from the primitives: a folder is listed, each entry's
// details are read, and a folder met is opened for listing before it is
// visited, so its visit tells whether its contents can be listed.

namespace kolvar {

namespace {

// Hands a folder still to be walked to another thread; false when it is the
// caller's to walk. Takes the handle when it answers true.
using FolderSpill = std::function<bool(FolderHandle& folder, const std::string& relative)>;

// The details of one listed entry, as the walk reports them: nothing for an
// item gone since the listing named it.
std::optional<ItemInfo> entryInfo(FileSystem& fileSystem, const FolderHandle& folder, const ListedEntry& entry,
                                  const std::string& name)
{
    if (entry.type == ItemType::symlink) return ItemInfo{.type = ItemType::symlink};
    ItemInfo info;
    const FsStatus status = fileSystem.detailsAt(folder, name, info);
    if (status) return info;
    if (status.code == ENOENT) {
        // A folder removed since the listing named it: what it held is
        // unknown, which is not the same as gone.
        if (entry.type == ItemType::directory) return ItemInfo{.type = ItemType::directory, .unlistable = ENOENT};
        return std::nullopt;
    }
    // Its details cannot be read (a folder without search permission refuses
    // them for all it holds): it is there, but what it is, is unknown.
    return ItemInfo{.type = entry.type.value_or(ItemType::other), .unreadable = status.code};
}

// Walks one folder opened for listing. Returns false when the visitor asked
// to stop. The walk's root (`relative` empty) gives the status of its own
// listing in `rootListing`.
bool walkFolder(FileSystem& fileSystem, const FolderHandle& folder, std::string& relative, const WalkVisitor& visitor,
                const FolderSpill* spill, FsStatus* rootListing = nullptr)
{
    const std::size_t baseLength = relative.size();
    bool keepGoing = true;
    const FsStatus listed = fileSystem.list(folder, [&](const ListedEntry& entry) {
        const std::string name(entry.name);
        if (baseLength) relative += '/';
        relative += name;

        const std::optional<ItemInfo> found = entryInfo(fileSystem, folder, entry, name);
        if (!found) {
            relative.resize(baseLength);
            return true;
        }
        ItemInfo info = *found;
        FolderHandle child;
        if (info.type == ItemType::directory && !info.unreadable) {
            if (auto opened = fileSystem.openFolderBeneath(folder, name, FolderAccess::list, child); !opened)
                info.unlistable = opened.code;
            else
                child.listOnlyOnce();
        }
        const WalkAction action = visitor(relative, info);
        if (action == WalkAction::stop) {
            keepGoing = false;
        } else if (action == WalkAction::proceed && child.isOpen()) {
            if (!spill || !(*spill)(child, relative)) keepGoing = walkFolder(fileSystem, child, relative, visitor, spill);
        }
        relative.resize(baseLength);
        return keepGoing;
    });
    if (rootListing) {
        *rootListing = listed;
        return keepGoing;
    }
    // A folder whose listing failed partway, or that was removed while it was
    // listed, may have been listed in part: visit it again as one whose
    // contents could not be listed.
    ItemInfo self;
    int unlistable = listed.code;
    if (listed && fileSystem.detailsAt(folder, {}, self).code == ENOENT) unlistable = ENOENT;
    if (keepGoing && unlistable != 0) {
        keepGoing = visitor(relative, ItemInfo{.type = ItemType::directory, .unlistable = unlistable}) != WalkAction::stop;
    }
    return keepGoing;
}

}  // namespace

FsStatus FileSystem::walk(const std::string& root, const WalkVisitor& visitor)
{
    FolderHandle folder;
    if (auto status = openFolder(root, FolderAccess::list, folder); !status) return status;
    folder.listOnlyOnce();
    std::string relative;
    relative.reserve(512);
    FsStatus listed;
    walkFolder(*this, folder, relative, visitor, nullptr, &listed);
    return listed;
}

void FileSystem::walkBelow(const FolderHandle& folder, std::string relative, const WalkVisitor& visitor)
{
    walkFolder(*this, folder, relative, visitor, nullptr);
}

FsStatus FileSystem::walkParallel(const std::string& root, int threads, const ParallelWalkVisitor& visitor)
{
    if (threads <= 1) {
        return walk(root, [&](std::string_view path, const std::optional<ItemInfo>& info) { return visitor(0, path, info); });
    }
    FolderHandle rootFolder;
    if (auto status = openFolder(root, FolderAccess::list, rootFolder); !status) return status;
    rootFolder.listOnlyOnce();

    // Folders waiting for a thread, open, with their paths. A thread walks
    // depth first and hands a subfolder over only while some thread could
    // use it, so few folders wait open at any time.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::pair<FolderHandle, std::string>> waiting;
        int idle = 0;
        int busy = 0;
        bool stopped = false;
        // The first exception a visitor threw, passed on once all are done.
        std::exception_ptr thrown;
        // Written by the one thread that walks the root, read once all are done.
        FsStatus rootListing;
    } shared;
    shared.waiting.emplace_back(std::move(rootFolder), std::string());
    constexpr std::size_t enough = 8;

    const auto work = [&](int worker) {
        const WalkVisitor visit = [&](std::string_view path, const std::optional<ItemInfo>& info) {
            return visitor(worker, path, info);
        };
        const FolderSpill spill = [&](FolderHandle& folder, const std::string& relative) {
            std::lock_guard lock(shared.mutex);
            if (shared.stopped || shared.waiting.size() >= enough || (shared.idle == 0 && !shared.waiting.empty())) return false;
            shared.waiting.emplace_back(std::move(folder), relative);
            shared.changed.notify_one();
            return true;
        };
        std::unique_lock lock(shared.mutex);
        while (true) {
            ++shared.idle;
            shared.changed.wait(lock, [&] { return shared.stopped || !shared.waiting.empty() || shared.busy == 0; });
            --shared.idle;
            if (shared.stopped || shared.waiting.empty()) break;
            auto [folder, relative] = std::move(shared.waiting.back());
            shared.waiting.pop_back();
            ++shared.busy;
            lock.unlock();
            bool keepGoing = false;
            try {
                keepGoing = walkFolder(*this, folder, relative, visit, &spill, relative.empty() ? &shared.rootListing : nullptr);
            } catch (...) {
                // Left alone, an exception on a helper thread would end the
                // process: stop every thread and hand it to the caller.
                lock.lock();
                if (!shared.thrown) shared.thrown = std::current_exception();
                lock.unlock();
            }
            lock.lock();
            --shared.busy;
            if (!keepGoing) shared.stopped = true;
            shared.changed.notify_all();
        }
        shared.changed.notify_all();
    };

    std::vector<std::thread> helpers;
    for (int worker = 1; worker < threads; ++worker) helpers.emplace_back(work, worker);
    work(0);
    for (std::thread& helper : helpers) helper.join();
    if (shared.thrown) std::rethrow_exception(shared.thrown);
    return shared.rootListing;
}

}  // namespace kolvar
