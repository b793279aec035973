// A pair's folder that stops being itself while a run goes on: its drive
// unmounted (lazily, so that the bare mount point takes its path at once),
// or the folder renamed away and an empty one put in its place. The run
// stops with an error naming the folder, writes nothing into what took its
// place, keeps the two-way baseline as it was, and tells what it did up to
// there.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sys/mount.h>

#include "FileSystem/PosixFileSystem.h"
#include "SafetySupport.h"

using namespace kolvar;
using namespace kolvar::safety;

namespace {

// The real disk, where an action runs just before the Nth file copy of the
// run starts (counted on all the run's threads).
class CopyHook : public PosixFileSystem {
public:
    CopyHook(int nth, std::function<void()> action) : nth_(nth), action_(std::move(action)) {}

    FsStatus copyFileAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                        const std::string& toName, const CopyWatch& watch) override
    {
        const Counted counted(*this);
        return PosixFileSystem::copyFileAt(fromFolder, fromName, toFolder, toName, watch);
    }
    FsStatus copyFileWholeAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                             const std::string& toName, const CopyWatch& watch) override
    {
        const Counted counted(*this);
        return PosixFileSystem::copyFileWholeAt(fromFolder, fromName, toFolder, toName, watch);
    }

    // The copies started so far.
    int copies() const { return copies_; }

private:
    // One copy, counted once: a copy without a temporary name may fall back
    // on one with it.
    struct Counted {
        explicit Counted(CopyHook& hook)
        {
            if (depth++ == 0 && ++hook.copies_ == hook.nth_) hook.action_();
        }
        ~Counted() { --depth; }
        static thread_local int depth;
    };

    int nth_;
    std::function<void()> action_;
    std::atomic<int> copies_{0};
};

thread_local int CopyHook::Counted::depth = 0;

// Two folders below one temporary folder; the right one may be a tmpfs
// mount of its own.
struct MountPair {
    test::TempFolder base;
    std::string left = base / "left";
    std::string right = base / "right";
    std::string baseline = base / "baseline.json";
    bool mounted = false;

    MountPair()
    {
        std::filesystem::create_directories(left);
        std::filesystem::create_directories(right);
    }
    ~MountPair()
    {
        if (mounted) ::umount2(right.c_str(), MNT_DETACH);
    }
    // False, with the reason, where mounting is refused (no privilege).
    bool mountRight(std::string& reason)
    {
        if (::mount("kolvar-test", right.c_str(), "tmpfs", 0, "size=64m") != 0) {
            reason = std::strerror(errno);
            return false;
        }
        mounted = true;
        return true;
    }
    void unmountRightLazily()
    {
        ASSERT_EQ(::umount2(right.c_str(), MNT_DETACH), 0) << std::strerror(errno);
        mounted = false;
    }
    SyncEngine engine(SyncMode mode, FileSystem& fileSystem) const
    {
        return SyncEngine(left, right, mode, Scanner::defaultExcludes(), false, baseline, fileSystem);
    }
};

std::string fileName(int index) { return "file " + std::to_string(index) + ".txt"; }

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

enum class Trouble { rightUnmountedLazily, rightReplaced, leftReplaced };

struct StopCase {
    const char* name;
    Trouble trouble;
    int files;
    // The copy before which the folder goes; 0: between the preview and the
    // run.
    int atCopy;
    SyncMode mode;
};

// Syncs `c.files` new files from left to right while the trouble strikes,
// and checks that the run stopped there.
void expectStop(const StopCase& c)
{
    SCOPED_TRACE(c.name);
    MountPair pair;
    std::string reason;
    if (c.trouble == Trouble::rightUnmountedLazily) { ASSERT_TRUE(pair.mountRight(reason)) << reason; }
    // A file both sides hold, so that a two-way baseline has an entry.
    for (const std::string& side : {pair.left, pair.right}) writeBelow(side, "kept.txt", "kept", 1'700'000'000);
    {
        const SyncEngine first = pair.engine(c.mode, FileSystem::standard());
        ASSERT_TRUE(first.run(first.preview()).succeeded());
    }
    const std::string baselineBefore = readFile(pair.baseline);
    for (int index = 0; index < c.files; ++index) writeBelow(pair.left, fileName(index), "content " + std::to_string(index), 1'700'000'000);

    const std::string replaced = c.trouble == Trouble::leftReplaced ? pair.left : pair.right;
    const std::string away = replaced + " away";
    // The copies started by the time the folder went: the other thread
    // goes on copying while this one is held up.
    const CopyHook* hook = nullptr;
    int startedBefore = 0;
    const auto trouble = [&] {
        if (c.trouble == Trouble::rightUnmountedLazily) {
            pair.unmountRightLazily();
        } else {
            std::filesystem::rename(replaced, away);
            std::filesystem::create_directory(replaced);
        }
        startedBefore = hook ? hook->copies() : 0;
    };
    CopyHook disk(c.atCopy, trouble);
    hook = &disk;
    const SyncEngine engine = pair.engine(c.mode, disk);
    const SyncPlan plan = engine.preview();
    ASSERT_EQ(plan.changes.size(), static_cast<std::size_t>(c.files));
    if (c.atCopy == 0) trouble();
    const SyncOutcome outcome = engine.run(plan);

    ASSERT_TRUE(outcome.stopped.has_value());
    EXPECT_EQ(outcome.stopped->kind(), SyncError::Kind::folderReplaced);
    EXPECT_EQ(outcome.stopped->path(), replaced);
    EXPECT_NE(outcome.stopped->description().find(replaced + " is no longer the one being synced"), std::string::npos)
        << outcome.stopped->description();
    EXPECT_FALSE(outcome.succeeded());
    // What took the folder's place holds nothing from the run.
    EXPECT_TRUE(snapshot(replaced).empty()) << snapshot(replaced).size() << " items";
    // The counts are those of the copies made up to the stop: those started
    // before the folder went, and on two threads one more, whose folder the
    // other thread had looked at just before.
    EXPECT_EQ(outcome.added + static_cast<int>(outcome.failures.size()) + outcome.notReached, c.files);
    EXPECT_LE(outcome.added, startedBefore + 1);
    EXPECT_TRUE(outcome.failures.empty());
    if (c.trouble != Trouble::rightUnmountedLazily) {
        // The copies made reached the pair's own folders, whole.
        const std::string destination = c.trouble == Trouble::rightReplaced ? away : pair.right;
        const Snapshot copied = snapshot(destination);
        EXPECT_FALSE(holdsTemporaries(copied));
        EXPECT_EQ(static_cast<int>(copied.size()) - 1, outcome.added);
        for (const auto& [path, content] : copied)
            if (path != "kept.txt") { EXPECT_EQ(content, "content " + path.substr(5, path.size() - 9)) << path; }
    }
    EXPECT_EQ(readFile(pair.baseline), baselineBefore) << "the baseline is left as it was";
}

}  // namespace

// The right folder a tmpfs mount, unmounted lazily: its bare mount point
// takes its path at once, on the system disk.
TEST(ReplacedFolders, RunStopsWhenItsDriveIsUnmounted)
{
    {
        MountPair probe;
        std::string reason;
        if (!probe.mountRight(reason)) GTEST_SKIP() << "cannot mount a tmpfs here: " << reason;
    }
    const StopCase cases[] = {
        {"one thread", Trouble::rightUnmountedLazily, 6, 3, SyncMode::mirror},
        {"two threads", Trouble::rightUnmountedLazily, 300, 40, SyncMode::mirror},
        {"two-way", Trouble::rightUnmountedLazily, 6, 3, SyncMode::twoWay},
        {"between the preview and the run", Trouble::rightUnmountedLazily, 6, 0, SyncMode::twoWay},
    };
    for (const StopCase& c : cases) expectStop(c);
}

TEST(ReplacedFolders, RunStopsWhenASideFolderIsReplaced)
{
    const StopCase cases[] = {
        {"destination, one thread", Trouble::rightReplaced, 6, 3, SyncMode::mirror},
        {"destination, two threads", Trouble::rightReplaced, 300, 40, SyncMode::twoWay},
        {"destination, between the preview and the run", Trouble::rightReplaced, 6, 0, SyncMode::mirror},
        {"source, one thread", Trouble::leftReplaced, 6, 3, SyncMode::mirror},
        {"source, two threads", Trouble::leftReplaced, 300, 40, SyncMode::mirror},
    };
    for (const StopCase& c : cases) expectStop(c);
}

// A pair kept between runs (as in the app): the run stops, and the step
// after it neither lists the folder that took the pair's place nor writes
// the baseline from it; the trees kept are dropped, so the next preview
// scans afresh.
TEST(ReplacedFolders, HeldRunStopsAndIsNotSettled)
{
    MountPair pair;
    writeBelow(pair.left, "kept.txt", "kept", 1'700'000'000);
    writeBelow(pair.right, "kept.txt", "kept", 1'700'000'000);
    const SyncEngine engine = pair.engine(SyncMode::twoWay, FileSystem::standard());
    HeldScan held;
    const SyncPlan first = engine.preview(held, std::nullopt);
    engine.settle(first, engine.apply(first, held), held);
    const std::string baselineBefore = readFile(pair.baseline);
    ASSERT_FALSE(baselineBefore.empty());
    writeBelow(pair.left, "new.txt", "new", 1'700'000'000);

    const SyncPlan plan = engine.preview(held, std::nullopt);
    ASSERT_EQ(plan.changes.size(), 1u);
    std::filesystem::rename(pair.right, pair.right + " away");
    std::filesystem::create_directory(pair.right);
    const SyncOutcome outcome = engine.apply(plan, held);
    ASSERT_TRUE(outcome.stopped.has_value());
    EXPECT_EQ(outcome.notReached, 1);
    EXPECT_THROW(
        {
            try {
                engine.settle(plan, outcome, held);
            } catch (const SyncError& error) {
                EXPECT_EQ(error.kind(), SyncError::Kind::folderReplaced);
                throw;
            }
        },
        SyncError);
    EXPECT_TRUE(held.left.tree.empty() && held.right.tree.empty() && !held.hasEvenPoint);
    EXPECT_TRUE(snapshot(pair.right).empty());
    EXPECT_EQ(readFile(pair.baseline), baselineBefore);
}

// kolvar-cli, whose destination is replaced while it copies: it says why it
// stopped, exits 1, and writes nothing into the folder now at the path.
TEST(ReplacedFolders, CommandLineRunThatStopsExitsWithAnError)
{
    MountPair pair;
    for (int index = 0; index < 6; ++index) writeBelow(pair.left, fileName(index), "content", 1'700'000'000);
    ReadHook hook(pair.left + "/" + fileName(2), [&] {
        std::filesystem::rename(pair.right, pair.right + " away");
        std::filesystem::create_directory(pair.right);
    });
    if (!hook.available()) GTEST_SKIP() << "fanotify permission events need CAP_SYS_ADMIN";
    const CliResult run = runCli({"sync", "--json", "--no-trash", pair.left, pair.right});
    EXPECT_TRUE(hook.fired());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(pair.right + " is no longer the one being synced"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(R"("stopped":)"), std::string::npos) << run.out;
    EXPECT_TRUE(snapshot(pair.right).empty());
}
