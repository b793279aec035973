/*
 * Tests FolderWatcher by changing real folders and checking the calls, watched-folder counts and
 * batches that result. The fixture's MainQueue installs a poster through FolderWatcher::setPoster,
 * so posted handler calls queue up and run only when the test pumps them on its own thread.
 * Helpers such as callsReach, foldersReach and batchArrives pump that queue until a condition
 * holds or the patience runs out. The FolderWatcherShared tests instead install InPlacePoster, so
 * handlers run on the watchers' reader thread, and use HeldHandler to block that thread while
 * events pile up. WatchLimit and queuedRequests reach state on the shared WatchHub, which every
 * watcher in the process uses.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <tuple>

#include "FolderWatcher/FolderWatcher.h"
#include "FolderWatcher/WatchHub.h"
#include "Support/TempFolder.h"

using namespace kolvar;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Only a failing test waits this long.
constexpr auto patience = 10s;

// Stands in for the application's main thread: posted calls wait here until
// the test runs them, on the test's own thread.
class MainQueue {
public:
    // Tasks lives in a shared_ptr that the poster lambda also holds, so the queue's lifetime
    // follows whoever holds the poster rather than this object alone.
    MainQueue() : tasks_(std::make_shared<Tasks>())
    {
        // The poster only enqueues under the mutex and wakes any waiter; no posted call ever runs
        // on the posting thread.
        FolderWatcher::setPoster([tasks = tasks_](std::function<void()> task) {
            std::lock_guard lock(tasks->mutex);
            tasks->queue.push_back(std::move(task));
            tasks->posted.notify_all();
        });
    }
    // The poster is reset to nullptr when the queue goes.
    ~MainQueue() { FolderWatcher::setPoster(nullptr); }

    // Runs posted calls until `done` holds; false if it does not within `limit`.
    bool runUntil(const std::function<bool()>& done, Clock::duration limit = patience)
    {
        // done() is checked before each task, so a call that satisfies it stops the loop before
        // any later call runs.
        const auto end = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() >= end) return false;
            // Each wait is capped at 5ms, so done() is checked again even when nothing is posted;
            // conditions such as watchedFolderCount can change on another thread without any post.
            runOne(std::min(end, Clock::now() + 5ms));
        }
        return true;
    }
    // Runs posted calls for the whole of `span`.
    void runFor(Clock::duration span)
    {
        // The loop keeps going to the deadline even when the queue is empty, because runOne
        // returns once `end` passes with nothing posted.
        const auto end = Clock::now() + span;
        while (Clock::now() < end) runOne(end);
    }
    // Waits until a call is posted, without running it.
    bool waitForPosted()
    {
        std::unique_lock lock(tasks_->mutex);
        // The predicate guards against spurious wakeups; the task stays queued for a later runOne.
        return tasks_->posted.wait_for(lock, patience, [&] { return !tasks_->queue.empty(); });
    }

private:
    struct Tasks {
        std::mutex mutex;
        std::condition_variable posted;
        std::deque<std::function<void()>> queue;
    };

    void runOne(Clock::time_point until)
    {
        std::function<void()> task;
        {
            std::unique_lock lock(tasks_->mutex);
            // If the wait times out with the queue still empty, nothing runs; the predicate form
            // returns false only in that case.
            if (!tasks_->posted.wait_until(lock, until, [&] { return !tasks_->queue.empty(); })) return;
            task = std::move(tasks_->queue.front());
            tasks_->queue.pop_front();
        }
        // The task runs after the lock is released, so a task that posts again takes the same
        // mutex without deadlocking.
        task();
    }

    std::shared_ptr<Tasks> tasks_;
};

void touch(const std::string& path, const std::string& contents = "x")
{
    // The temporary stream is destroyed at the end of the statement, which closes the file, so the
    // write has happened before touch returns; trunc replaces any old contents.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

class FolderWatcherTest : public ::testing::Test {
protected:
    // A watcher whose calls are counted in `calls`, on the test's thread.
    std::unique_ptr<FolderWatcher> watch(std::vector<std::string> paths, double latency = 0.2, int* counter = nullptr)
    {
        // With no counter given, calls go to the fixture's `calls`. The handler keeps a raw
        // pointer, so the counter must outlive the watcher.
        int* target = counter ? counter : &calls;
        auto watcher = FolderWatcher::create(std::move(paths), latency, [target] { ++*target; });
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_NE(watcher, nullptr);
        return watcher;
    }
    // Reached means at least `count`, so extra gathered calls do not fail this wait.
    bool callsReach(int count) { return main.runUntil([&] { return calls >= count; }); }
    bool foldersReach(const FolderWatcher& watcher, std::size_t count)
    {
        // Waits for exact equality, so the count must settle on `count` itself.
        return main.runUntil([&] { return watcher.watchedFolderCount() == count; });
    }
    // A watcher whose batches are kept in `batches`, on the test's thread.
    std::unique_ptr<FolderWatcher> watchBatches(std::vector<std::string> paths, double latency = 0.1)
    {
        // Wrapping the lambda in BatchHandler picks the batch form of create. Batches are appended
        // on the test thread, because calls arrive through MainQueue.
        auto watcher = FolderWatcher::create(std::move(paths), latency, FolderWatcher::BatchHandler([this](const WatchBatch& batch) {
            batches.push_back(batch);
        }));
        EXPECT_NE(watcher, nullptr);
        return watcher;
    }
    bool batchArrives(const std::function<bool(const WatchBatch&)>& wanted)
    {
        // True as soon as any batch collected so far matches. Batches from earlier waits count
        // unless the test clears the vector.
        return main.runUntil([&] { return std::any_of(batches.begin(), batches.end(), wanted); });
    }

    // Declared first, so its poster is in place before the temporary folders exist and is removed
    // only after they are gone.
    MainQueue main;
    test::TempFolder root;
    test::TempFolder outside;
    int calls = 0;
    std::vector<WatchBatch> batches;
};

// Lifts the simulated watch limit when the test ends.
struct WatchLimit {
    // The limit is set on the shared hub, so it applies to every watcher created while this object
    // lives.
    explicit WatchLimit(std::size_t limit) { WatchHub::shared()->limitWatches(limit); }
    ~WatchLimit() { WatchHub::shared()->limitWatches(std::nullopt); }
};

}  // namespace

TEST_F(FolderWatcherTest, ReportsEachKindOfChangeAnywhereBelowEveryPath)
{
    root.write("left/a/b/c/old.txt", "old");
    root.write("right/x/keep.txt", "keep");
    // `missing` does not exist, yet the watch below is still complete and no folder of it is
    // counted.
    auto watcher = watch({root / "left", root / "missing", root / "right"});
    EXPECT_TRUE(watcher->isComplete());
    EXPECT_EQ(watcher->watchedFolderCount(), 6u);  // left, a, b, c, right, x

    const std::pair<const char*, std::function<void()>> changes[] = {
        {"new file deep below", [&] { touch(root / "left/a/b/c/new.txt"); }},
        {"file rewritten", [&] { touch(root / "right/x/keep.txt", "changed"); }},
        {"file removed", [&] { fs::remove(root / "left/a/b/c/old.txt"); }},
        {"file renamed", [&] { fs::rename(root / "right/x/keep.txt", root / "right/x/kept.txt"); }},
        {"permissions changed", [&] { fs::permissions(root / "right/x/kept.txt", fs::perms::owner_read); }},
        {"folder made", [&] { fs::create_directory(root / "right/y"); }},
        {"folder removed", [&] { fs::remove(root / "right/y"); }},
    };
    // Each change waits for its own call before the next is made, so each call can be told apart
    // from the others.
    for (const auto& [what, change] : changes) {
        const int before = calls;
        change();
        EXPECT_TRUE(callsReach(before + 1)) << what;
    }
}

TEST_F(FolderWatcherTest, FirstChangeAtOnceAndLaterOnesGathered)
{
    // With a minute of latency, a call within the test's patience can only
    // be the one made at once.
    auto slow = watch({root.path()}, 60);
    touch(root / "first.txt");
    ASSERT_TRUE(callsReach(1));
    // This change falls within the 60-second latency of the first.
    touch(root / "second.txt");
    main.runFor(300ms);
    EXPECT_EQ(calls, 1) << "a change within the latency was not gathered";
    slow.reset();

    // A file saved several times within the latency: one more call, no
    // sooner than the latency after the first change.
    calls = 0;
    const double latency = 0.4;
    // A separate folder, so events still arriving from root cannot be counted by this watcher.
    auto watcher = watch({outside.path()}, latency);
    const auto firstChange = Clock::now();
    touch(outside / "doc.txt", "v1");
    ASSERT_TRUE(callsReach(1));
    // Five more saves, v2 to v6, all within one latency window when the machine is quick enough.
    for (int save = 2; save <= 6; ++save) touch(outside / "doc.txt", "v" + std::to_string(save));
    const auto savesTook = Clock::now() - firstChange;
    ASSERT_TRUE(callsReach(2));
    EXPECT_GE(Clock::now() - firstChange, std::chrono::duration<double>(latency));
    // With latency 0.4 this pumps for 0.6s, long enough for a third call to show if the saves were
    // split.
    main.runFor(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(latency * 1.5)));
    // Exactly two calls is required only when all saves fell within one latency. Slower saves
    // could span two windows and fairly earn a third call.
    if (savesTook < std::chrono::duration<double>(latency)) {
        EXPECT_EQ(calls, 2);
    }
}

TEST_F(FolderWatcherTest, NoCallForChangesMadeBeforeCreation)
{
    // These twenty events happen before creation; none of them may produce a call.
    for (int i = 0; i < 20; ++i) touch(root / ("before" + std::to_string(i)));
    auto watcher = watch({root.path()}, 0.3);
    // One event, so exactly one call is its due.
    fs::create_directory(root / "after");
    ASSERT_TRUE(callsReach(1));
    main.runFor(500ms);
    EXPECT_EQ(calls, 1);
}

TEST_F(FolderWatcherTest, NoCallAfterReleaseNotEvenOneAlreadyQueued)
{
    auto watcher = watch({root.path()});
    touch(root / "a.txt");
    // A call is now posted but not yet run; releasing the watcher before pumping checks that the
    // posted call does nothing once the watcher is gone.
    ASSERT_TRUE(main.waitForPosted());
    watcher.reset();
    main.runFor(300ms);
    EXPECT_EQ(calls, 0);
}

TEST_F(FolderWatcherTest, WatchersOfTheSameFolderAreIndependent)
{
    root.makeFolder("shared");
    int otherCalls = 0;
    auto watcher = watch({root / "shared"});
    // `other` watches the parent folder and is released before the change, so only `watcher` may
    // be called.
    auto other = watch({root.path()}, 0.2, &otherCalls);
    other.reset();
    touch(root / "shared/a.txt");
    EXPECT_TRUE(callsReach(1));
    EXPECT_EQ(otherCalls, 0);
}

TEST_F(FolderWatcherTest, FoldersMadeLaterAreWatched)
{
    auto watcher = watch({root.path()});
    // Made in one go, faster than their parents' events can be read.
    fs::create_directories(root / "n1/n2/n3/n4");
    // 5 folders: root, n1, n2, n3 and n4.
    ASSERT_TRUE(foldersReach(*watcher, 5));
    touch(root / "n1/n2/n3/n4/deep.txt");
    const int before = calls;
    // `before` is taken after the touch, so a call already made for the folders does not satisfy
    // this wait.
    EXPECT_TRUE(callsReach(before + 1));
}

TEST_F(FolderWatcherTest, FolderMovedInIsWatchedWithEverythingBelowIt)
{
    outside.makeFolder("o/p/q");
    auto watcher = watch({root.path()});
    fs::rename(outside / "o", root / "in");
    // 4 folders: root, in, in/p and in/p/q, all taken in with the move.
    ASSERT_TRUE(foldersReach(*watcher, 4));
    fs::create_directory(root / "in/p/q/new");
    // The fifth folder, made below the moved-in tree, shows that its deepest folder is watched as
    // well.
    EXPECT_TRUE(foldersReach(*watcher, 5));
}

TEST_F(FolderWatcherTest, FolderMovedWithinIsFollowedToItsNewPlace)
{
    root.makeFolder("a/b/c");
    root.makeFolder("x");
    auto watcher = watch({root.path()});
    // 5 folders: root, a, a/b, a/b/c and x.
    ASSERT_EQ(watcher->watchedFolderCount(), 5u);
    fs::rename(root / "a", root / "x/a2");
    // A folder made below the moved one can only be found by its new path.
    fs::create_directory(root / "x/a2/b/c/new");
    EXPECT_TRUE(foldersReach(*watcher, 6));
}

TEST_F(FolderWatcherTest, FolderMovedOutIsNoLongerWatched)
{
    root.makeFolder("a/b");
    auto watcher = watch({root.path()});
    fs::rename(root / "a", outside / "a");
    // Only root is left after a and a/b move out.
    EXPECT_TRUE(foldersReach(*watcher, 1));
}

TEST_F(FolderWatcherTest, LinksAreNeverFollowed)
{
    outside.makeFolder("target/sub");
    root.makeFolder("real");
    root.link("linked", outside / "target");
    auto watcher = watch({root.path()});
    // 2 folders: root and real; the link to outside/target is not entered.
    EXPECT_EQ(watcher->watchedFolderCount(), 2u);
    fs::create_directory_symlink(outside / "target", root / "real/later");
    touch(root / "real/file");
    // The call for a file made after the link means its events have been read before the count is
    // checked again.
    ASSERT_TRUE(callsReach(1));
    EXPECT_EQ(watcher->watchedFolderCount(), 2u);
}

TEST_F(FolderWatcherTest, VanishedFolderLeavesTheOthersWatched)
{
    root.makeFolder("gone/sub");
    root.makeFolder("stays/sub");
    auto watcher = watch({root / "gone", root / "stays"});
    fs::remove_all(root / "gone");
    // 2 folders: stays and stays/sub; both folders of `gone` are dropped.
    ASSERT_TRUE(foldersReach(*watcher, 2));
    const int before = calls;
    touch(root / "stays/sub/f");
    EXPECT_TRUE(callsReach(before + 1));
}

TEST_F(FolderWatcherTest, UnmountedVolumeLeavesTheOthersWatched)
{
    root.makeFolder("drive");
    root.makeFolder("stays");
    // Mounting needs privileges the test may not have; without them the test is skipped, not
    // failed.
    if (::mount("kolvar-test", (root / "drive").c_str(), "tmpfs", 0, nullptr) != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    fs::create_directories(root / "drive/photos/2024");
    auto watcher = watch({root / "drive", root / "stays"});
    // 4 folders: drive, photos, 2024 and stays.
    ASSERT_EQ(watcher->watchedFolderCount(), 4u);
    // MNT_DETACH detaches the volume at once, even while the watcher still has watches on it.
    ASSERT_EQ(::umount2((root / "drive").c_str(), MNT_DETACH), 0);
    // The volume's folders are no longer watched; the mount point, a folder
    // at the root's path again, is.
    ASSERT_TRUE(foldersReach(*watcher, 2));
    const int before = calls;
    touch(root / "stays/f");
    EXPECT_TRUE(callsReach(before + 1));
}

TEST_F(FolderWatcherTest, WatchLimitLeavesWhatIsWatchedWorkingAndSaysSo)
{
    root.makeFolder("a/b");
    root.makeFolder("c");
    {
        // Root, a, a/b and c are four folders; a limit of two leaves the watch incomplete.
        WatchLimit limit(2);
        auto watcher = watch({root.path()});
        EXPECT_FALSE(watcher->isComplete());
        EXPECT_EQ(watcher->watchedFolderCount(), 2u);
        // The file's call shows that the folders within the limit still report changes.
        touch(root / "f");
        EXPECT_TRUE(callsReach(1));
    }
    // Reached later, by a folder made while watching.
    WatchLimit limit(4);
    auto watcher = watch({root.path()});
    EXPECT_TRUE(watcher->isComplete());
    fs::create_directory(root / "d");
    EXPECT_TRUE(main.runUntil([&] { return !watcher->isComplete(); }));
    // The count stays at the limit; `d` is not watched.
    EXPECT_EQ(watcher->watchedFolderCount(), 4u);
}

namespace {

using Folder = WatchBatch::Folder;

std::set<std::tuple<std::size_t, std::string, bool>> foldersOf(const std::vector<WatchBatch>& batches)
{
    // A set drops order and duplicates, so several batches naming the same folder compare equal to
    // one.
    std::set<std::tuple<std::size_t, std::string, bool>> folders;
    for (const WatchBatch& batch : batches) {
        for (const Folder& folder : batch.folders) folders.emplace(folder.root, folder.path, folder.wholeTree);
    }
    return folders;
}

}  // namespace

TEST_F(FolderWatcherTest, EachBatchSaysWhichFoldersChanged)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& left, const fs::path& right, const fs::path& away)> change;
        std::set<std::tuple<std::size_t, std::string, bool>> folders;
    };
    // Each expected tuple is (root index, path relative to that root, wholeTree). For a folder
    // that is made, the parent is listed without wholeTree and the new folder with it:
    // {0,"a",false},{0,"a/n",true}.
    const Case cases[] = {
        {"a file made deep below", [](auto& left, auto&, auto&) { touch(left / "a/b/f"); }, {{0, "a/b", false}}},
        {"a file made in the second root", [](auto&, auto& right, auto&) { touch(right / "f"); }, {{1, "", false}}},
        {"a file removed", [](auto& left, auto&, auto&) { fs::remove(left / "x/old.txt"); }, {{0, "x", false}}},
        {"a folder made", [](auto& left, auto&, auto&) { fs::create_directory(left / "a/n"); }, {{0, "a", false}, {0, "a/n", true}}},
        {"a folder moved in", [](auto& left, auto&, auto& away) { fs::rename(away / "o", left / "in"); }, {{0, "", false}, {0, "in", true}}},
        {"a folder moved out", [](auto& left, auto&, auto& away) { fs::rename(left / "a/b", away / "b"); }, {{0, "a", false}}},
        {"a folder moved within",
         [](auto& left, auto&, auto&) { fs::rename(left / "a/b", left / "x/b2"); },
         {{0, "a", false}, {0, "x", false}, {0, "x/b2", true}}},
        {"a file moved from one root to the other",
         [](auto& left, auto& right, auto&) { fs::rename(left / "x/old.txt", right / "old.txt"); },
         {{0, "x", false}, {1, "", false}}},
        {"names are bytes, never re-encoded", [](auto& left, auto&, auto&) { touch(left / "d\xff/f"); }, {{0, "d\xff", false}}},
    };
    int number = 0;
    for (const Case& c : cases) {
        // Each case gets its own numbered base folder and a new watcher, so an earlier case's
        // events cannot reach a later one.
        const fs::path base = root / ("case" + std::to_string(++number));
        fs::create_directories(base / "left/a/b");
        fs::create_directories(base / "left/x");
        fs::create_directories(base / "left/d\xff");
        fs::create_directories(base / "right");
        fs::create_directories(base / "away/o/p");
        touch(base / "left/x/old.txt");
        batches.clear();
        auto watcher = watchBatches({base / "left", base / "right"});
        c.change(base / "left", base / "right", base / "away");
        ASSERT_TRUE(batchArrives([](const WatchBatch&) { return true; })) << c.what;
        // With a latency of 0.1s, pumping another 400ms collects any batches gathered after the
        // first, so the comparison sees them all.
        main.runFor(400ms);
        EXPECT_EQ(foldersOf(batches), c.folders) << c.what;
        // None of these cases touches a root itself, so every batch must be describable and must
        // report no change of roots.
        for (const WatchBatch& batch : batches) EXPECT_TRUE(batch.describable && !batch.rootsChanged) << c.what;
    }
}

TEST_F(FolderWatcherTest, BatchOfAnIncompleteWatchCannotBeDescribed)
{
    root.makeFolder("a");
    // Root and `a` are two folders, so a limit of one leaves the watch incomplete.
    WatchLimit limit(1);
    auto watcher = watchBatches({root.path()});
    ASSERT_FALSE(watcher->isComplete());
    touch(root / "f");
    ASSERT_TRUE(batchArrives([](const WatchBatch&) { return true; }));
    EXPECT_FALSE(batches.front().describable);
}

TEST_F(FolderWatcherTest, RootReplacedAtItsPathIsWatchedThereAndTheOldFolderNoLonger)
{
    root.makeFolder("L/sub");
    auto watcher = watchBatches({root / "L"});
    // Renaming the root away moves the folder out from under its path, which the next batch
    // reports as a change of roots.
    fs::rename(root / "L", root / "L.old");
    ASSERT_TRUE(batchArrives([](const WatchBatch& batch) { return batch.rootsChanged && !batch.describable; }));
    EXPECT_EQ(watcher->rootsPresent(), std::vector<bool>{false});
    // Zero folders: nothing of the renamed tree, L.old/sub included, stays watched.
    EXPECT_TRUE(foldersReach(*watcher, 0));

    batches.clear();
    fs::create_directory(root / "L");
    ASSERT_TRUE(batchArrives([](const WatchBatch& batch) { return batch.rootsChanged; }));
    EXPECT_EQ(watcher->rootsPresent(), std::vector<bool>{true});

    batches.clear();
    touch(root / "L.old/sub/f");
    // Both writes are made, but only the new folder at L may be reported, as root 0 with path "".
    touch(root / "L/f");
    ASSERT_TRUE(batchArrives([](const WatchBatch& batch) { return !batch.folders.empty(); }));
    main.runFor(300ms);
    EXPECT_EQ(foldersOf(batches), (std::set<std::tuple<std::size_t, std::string, bool>>{{0, "", false}}));
}

TEST_F(FolderWatcherTest, RootMissingAtFirstIsWatchedOnceMade)
{
    root.makeFolder("here");
    auto watcher = watchBatches({root / "later", root / "here"});
    // A root that is absent at creation does not make the watch incomplete.
    EXPECT_TRUE(watcher->isComplete());
    EXPECT_EQ(watcher->rootsPresent(), (std::vector<bool>{false, true}));
    fs::create_directories(root / "later/sub");
    ASSERT_TRUE(batchArrives([](const WatchBatch& batch) { return batch.rootsChanged; }));
    EXPECT_EQ(watcher->rootsPresent(), (std::vector<bool>{true, true}));
    // 3 folders: later, later/sub and here.
    ASSERT_TRUE(foldersReach(*watcher, 3));
    batches.clear();
    touch(root / "later/sub/f");
    // The batch must name exactly one folder, sub below root 0, not whole-tree.
    EXPECT_TRUE(batchArrives([](const WatchBatch& batch) { return batch.folders == std::vector<Folder>{{0, "sub", false}}; }));
}

TEST_F(FolderWatcherTest, VolumeMountedAgainIsWatchedAgain)
{
    root.makeFolder("drive");
    const std::string drive = root / "drive";
    if (::mount("kolvar-test", drive.c_str(), "tmpfs", 0, nullptr) != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    auto watcher = watchBatches({drive});
    ASSERT_EQ(::umount2(drive.c_str(), MNT_DETACH), 0);
    ASSERT_TRUE(batchArrives([](const WatchBatch& batch) { return batch.rootsChanged; }));
    ASSERT_EQ(::mount("kolvar-test", drive.c_str(), "tmpfs", 0, nullptr), 0);
    // Until the path is checked again, the watch may still be on the folder
    // under the mount point: keep writing on the new volume until a write
    // is reported.
    batches.clear();
    int written = 0;
    // done() itself writes a new file and pumps 100ms each time nothing has been reported, so
    // writes keep coming until the watch is on the new volume.
    const bool seen = main.runUntil([&] {
        if (std::any_of(batches.begin(), batches.end(), [](const WatchBatch& batch) { return !batch.folders.empty(); })) return true;
        touch(drive + "/f" + std::to_string(++written));
        main.runFor(100ms);
        return false;
    });
    ::umount2(drive.c_str(), MNT_DETACH);
    EXPECT_TRUE(seen) << "a change on the volume mounted again was not reported";
}

namespace {

// A poster that runs each call at once on the thread that posts it: the
// watchers' reader thread.
struct InPlacePoster {
    // Each call runs at once on the posting thread, so handlers run on the reader thread and can
    // block it.
    InPlacePoster() { FolderWatcher::setPoster([](std::function<void()> task) { task(); }); }
    ~InPlacePoster() { FolderWatcher::setPoster(nullptr); }
};

// A handler run by the reader thread itself (through InPlacePoster) that can
// hold that thread up, so that events pile up in the queue meanwhile.
class HeldHandler {
public:
    FolderWatcher::Handler handler()
    {
        // The call is counted and announced before the wait. The wait releases the mutex, so
        // hold(false) can take it and wake this thread.
        return [this] {
            std::unique_lock lock(mutex_);
            ++calls_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !holding_; });
        };
    }
    bool waitForCalls(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience, [&] { return calls_ >= count; });
    }
    void hold(bool holding)
    {
        {
            std::lock_guard lock(mutex_);
            holding_ = holding;
        }
        // Notified after the lock is dropped, so woken waiters do not block on the mutex straight
        // away.
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
    bool holding_ = false;
};

}  // namespace

TEST(FolderWatcherShared, ChangesQueuedBeforeCreationReachOnlyTheWatchersBefore)
{
    test::TempFolder root;
    root.makeFolder("sub");
    InPlacePoster poster;
    HeldHandler earlier;
    auto earlierWatcher = FolderWatcher::create({root.path()}, 0.05, earlier.handler());
    // Held first, so the call for `first` leaves the reader thread stuck inside the handler.
    earlier.hold(true);
    touch(root / "first");
    ASSERT_TRUE(earlier.waitForCalls(1));
    // The reader thread is held: these changes stay queued while the new
    // watcher is asked for.
    for (int i = 0; i < 20; ++i) touch(root / ("before" + std::to_string(i)));
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<WatchBatch> batches;
    std::unique_ptr<FolderWatcher> watcher;
    // The watcher is created on another thread, so the test can see the request queued and release
    // the reader while it waits.
    std::thread creating([&] {
        watcher = FolderWatcher::create({root.path()}, 0.05, FolderWatcher::BatchHandler([&](const WatchBatch& batch) {
            std::lock_guard lock(mutex);
            batches.push_back(batch);
            arrived.notify_all();
        }));
    });
    // Released only once the request waits behind the queued changes.
    const auto end = Clock::now() + patience;
    while (WatchHub::shared()->queuedRequests() == 0 && Clock::now() < end) std::this_thread::yield();
    ASSERT_GT(WatchHub::shared()->queuedRequests(), 0u) << "the new watcher was never asked for";
    earlier.hold(false);
    creating.join();
    ASSERT_NE(watcher, nullptr);
    // The second call shows that the changes queued earlier still reached the earlier watcher.
    EXPECT_TRUE(earlier.waitForCalls(2));
    // The first change after a quiet spell is handed over at once: had the
    // queued changes reached the new watcher, its first batch would name
    // the root, where they were made.
    touch(root / "sub/after");
    std::unique_lock lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, patience, [&] { return !batches.empty(); })) << "the change after creation was not reported";
    // Exactly one folder, sub, in the first batch; the queued changes in the root are not in it.
    ASSERT_EQ(batches.front().folders.size(), 1u);
    EXPECT_EQ(batches.front().folders.front().path, "sub");
}

TEST(FolderWatcherShared, ErrorOnTheWatchersThreadMarksTheWatchIncompleteAndTheProcessLivesOn)
{
    test::TempFolder root;
    InPlacePoster poster;
    // Atomics, because the handler runs on the reader thread while the test reads these values.
    std::atomic<int> calls = 0;
    std::atomic<bool> describable = true;
    auto watcher = FolderWatcher::create({root.path()}, 0.05, FolderWatcher::BatchHandler([&](const WatchBatch& batch) {
        describable = batch.describable;
        // Only the first batch throws; later batches count normally.
        if (++calls == 1) throw std::runtime_error("handler broke");
    }));
    ASSERT_NE(watcher, nullptr);
    touch(root / "first");
    // There is no MainQueue here, so waitFor polls every 2ms until done() holds or the patience
    // runs out.
    const auto waitFor = [](const std::function<bool()>& done) {
        const auto end = Clock::now() + patience;
        while (!done() && Clock::now() < end) std::this_thread::sleep_for(2ms);
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return !watcher->isComplete(); }));
    // problem() gives the message of the exception thrown in the handler.
    EXPECT_EQ(watcher->problem(), "handler broke");
    const int before = calls;
    touch(root / "second");
    EXPECT_TRUE(waitFor([&] { return calls > before; })) << "the watch stopped after the error";
    // A batch after the error is marked not describable, since the watch is now incomplete.
    EXPECT_FALSE(describable);
}

TEST(FolderWatcherShared, LostEventsCountAsAChangeAndFoldersMadeMeanwhileAreFound)
{
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    int queueLimit = 0;
    // Skipped if the kernel's queue limit cannot be read or is too long to overflow quickly.
    if (!(limitFile >> queueLimit) || queueLimit > 100'000) GTEST_SKIP() << "queue too long to fill in a test";

    test::TempFolder root;
    InPlacePoster poster;
    HeldHandler held;
    auto watcher = FolderWatcher::create({root.path()}, 0.05, held.handler());
    ASSERT_NE(watcher, nullptr);
    held.hold(true);
    touch(root / "first");
    ASSERT_TRUE(held.waitForCalls(1));
    // Each new file is two events: made, and closed after writing.
    for (int i = 0; i < queueLimit / 2 + 100; ++i) ::close(::open((root / std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
    // Made after the overflow, this folder's event is lost, so it can only be found by looking at
    // the folder again.
    fs::create_directory(root / "late");
    held.hold(false);
    EXPECT_TRUE(held.waitForCalls(2));
    const auto end = Clock::now() + patience;
    while (watcher->watchedFolderCount() != 2 && Clock::now() < end) std::this_thread::sleep_for(2ms);
    EXPECT_EQ(watcher->watchedFolderCount(), 2u);
}
