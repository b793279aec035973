#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Executor/Executor.h"
#include "FileSystem/FileSystem.h"
#include "Support/FaultyFileSystem.h"
#include "Support/TempFolder.h"

using namespace kolvar;
using Kind = Change::Kind;
using Fault = test::FaultyFileSystem::Operation;

namespace {

struct Pair {
    test::TempFolder left;
    test::TempFolder right;
    // The home Trash is a temporary one.
    std::string trash = test::dataHome() + "/Trash/files/";

    SyncOutcome run(std::vector<Change> changes, bool useTrash = false, FileSystem& fs = FileSystem::standard(),
                    const CancelCheck& cancel = {}, const ProgressHandler& progress = {})
    {
        return Executor(left.path(), right.path(), useTrash, fs).run(preview(std::move(changes)), cancel, progress);
    }

    // A plan of `changes` with the trees of both folders as they are now,
    // as a preview would make it.
    SyncPlan preview(std::vector<Change> changes) const
    {
        SyncPlan plan;
        plan.changes = std::move(changes);
        plan.leftTree = treeOf(left);
        plan.rightTree = treeOf(right);
        return plan;
    }

    static Tree treeOf(const test::TempFolder& folder) { return treeOf(folder.path()); }
    static Tree treeOf(const std::string& folder)
    {
        Tree tree;
        FileSystem::standard().walk(folder, [&](std::string_view path, const std::optional<ItemInfo>& info) {
            const bool isDirectory = info->type == ItemType::directory;
            tree.emplace(path, FileEntry{isDirectory ? 0 : info->size, info->modified, isDirectory});
            return WalkAction::proceed;
        });
        return tree;
    }
};

// Applies `changes` in a child process that ends at once, as a run killed
// with SIGKILL would, just before the copy into a path holding `pathPart` is
// renamed into place: its temporary copy and whatever it noted stay behind.
void killedRun(Pair& pair, std::vector<Change> changes, const std::string& pathPart)
{
    const pid_t child = ::fork();
    if (child == 0) {
        test::FaultyFileSystem faulty;
        faulty.before(Fault::replace, pathPart, [] { ::_exit(0); });
        pair.run(std::move(changes), false, faulty);
        ::_exit(1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run was not stopped at its copy";
}

// The names like a temporary copy's in a folder.
std::set<std::string> temporariesIn(const test::TempFolder& folder, const std::string& inside)
{
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder / inside))
        if (Executor::isTemporaryName(entry.path().filename().string())) found.insert(entry.path().filename());
    return found;
}

}  // namespace

TEST(Executor, CopiesAddsUpdatesAndFolders)
{
    Pair pair;
    pair.left.write("Docs/new.txt", "new", 1'600'000'000.25);
    pair.left.write("top.txt", "fresh", 1'600'000'100);
    pair.right.write("top.txt", "stale");
    pair.left.makeFolder("Empty");

    SyncOutcome outcome = pair.run({
        {Kind::add, "Empty", Side::right, true, 0},
        {Kind::add, "Docs/new.txt", Side::right, false, 3},  // its folder does not exist yet
        {Kind::update, "top.txt", Side::right, false, 5},
    });

    EXPECT_EQ(outcome, (SyncOutcome{2, 1, 0, 0, 8, {}, {}, {}, 0, {}, 0, {}}));
    EXPECT_EQ(pair.right.listing(), (std::set<std::string>{"Docs", "Docs/new.txt", "Empty", "top.txt"}));
    EXPECT_EQ(pair.right.read("top.txt"), "fresh");
    EXPECT_EQ(FileSystem::standard().modificationTime({pair.right.path(), "Docs/new.txt"})->tv_nsec, 250'000'000);
}

TEST(Executor, ReportsProgressBeforeAndAfterEachChange)
{
    Pair pair;
    pair.left.write("a", "1");
    pair.left.write("b", "22");
    pair.left.write("c", "333");
    std::vector<SyncProgress> reports;
    pair.run({{Kind::add, "a", Side::right, false, 1}, {Kind::add, "b", Side::right, false, 2}, {Kind::add, "c", Side::right, false, 3}},
             false, FileSystem::standard(), {}, [&](const SyncProgress& p) { reports.push_back(p); });

    const std::vector<SyncProgress> expected{
        {0, 3, 0, 6, "a"}, {1, 3, 1, 6, "a"}, {1, 3, 1, 6, "b"}, {2, 3, 3, 6, "b"}, {2, 3, 3, 6, "c"}, {3, 3, 6, 6, "c"},
    };
    EXPECT_EQ(reports, expected);

    reports.clear();
    EXPECT_EQ(pair.run({}, false, FileSystem::standard(), {}, [&](const SyncProgress& p) { reports.push_back(p); }), SyncOutcome{});
    EXPECT_TRUE(reports.empty());
}

TEST(Executor, FailureIsRecordedAndTheRunGoesOn)
{
    Pair pair;
    pair.left.write("a", "1");
    pair.left.write("c", "333");
    std::int64_t lastBytesDone = 0;
    SyncOutcome outcome = pair.run(
        {{Kind::add, "a", Side::right, false, 1}, {Kind::add, "missing", Side::right, false, 2}, {Kind::add, "c", Side::right, false, 3}},
        false, FileSystem::standard(), {}, [&](const SyncProgress& p) { lastBytesDone = p.bytesDone; });

    EXPECT_EQ(outcome.added, 2);
    EXPECT_EQ(outcome.bytes, 4);
    EXPECT_EQ(outcome.failures, (std::vector<SyncFailure>{{"missing", "No such file or directory"}}));
    EXPECT_EQ(lastBytesDone, 6);
    EXPECT_EQ(pair.right.listing(), (std::set<std::string>{"a", "c"}));
}

TEST(Executor, FailedCopyLeavesTheOldFileAndNoTemporary)
{
    struct Case {
        Fault operation;
        int error;
        const char* message;
        const char* path;  // an update of Docs/a.txt, or an add into a folder still to be made
    };
    const Case cases[] = {
        {Fault::copyFile, ENOSPC, "No space left on device", "Docs/a.txt"},
        {Fault::replace, EACCES, "Permission denied", "Docs/a.txt"},
        {Fault::createDirectories, EROFS, "Read-only file system", "New/a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Pair pair;
        pair.left.write(c.path, "new contents");
        pair.right.write("Docs/a.txt", "old");
        test::FaultyFileSystem faulty;
        faulty.fail(c.operation, c.error);
        const Kind kind = std::string(c.path) == "Docs/a.txt" ? Kind::update : Kind::add;
        SyncOutcome outcome = pair.run({{kind, c.path, Side::right, false, 12}}, false, faulty);
        EXPECT_EQ(outcome.failures, (std::vector<SyncFailure>{{c.path, c.message}}));
        EXPECT_EQ(pair.right.read("Docs/a.txt"), "old");
        EXPECT_EQ(pair.right.listing(), (std::set<std::string>{"Docs", "Docs/a.txt"}));
    }
}

// A run keeps folders open from one file to the next: a folder removed,
// renamed or replaced between two copies must still be met as it now stands
// at its path, never written to where it went nor through a link. A side's
// own folder replaced is no longer the pair's: the run stops there.
TEST(Executor, FolderChangedBetweenTwoCopiesIsMetWhereItNowStands)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(Pair&, const std::string& outside)> change;
        std::vector<SyncFailure> failures;
        std::set<std::string> right;
        const char* second;  // what the right A/2 holds afterwards, when there
        bool stops = false;
    };
    const Case cases[] = {
        {"destination folder removed and made again",
         [](Pair& pair, const std::string&) {
             fs::remove_all(pair.right / "A");
             fs::create_directory(pair.right / "A");
         },
         {}, {"A", "A/2"}, "2"},
        {"destination folder renamed away",
         [](Pair& pair, const std::string&) { fs::rename(pair.right / "A", pair.right / "Moved"); },
         {}, {"A", "A/2", "Moved", "Moved/1"}, "2"},
        {"destination folder replaced by a link",
         [](Pair& pair, const std::string& outside) {
             fs::rename(pair.right / "A", pair.right / "Moved");
             pair.right.link("A", outside);
         },
         {{"A/2", "Not a directory"}}, {"Moved", "Moved/1"}, nullptr},
        {"right folder replaced",
         [](Pair& pair, const std::string& outside) {
             fs::rename(pair.right.path(), outside + "/old right");
             fs::create_directory(pair.right.path());
         },
         {}, {}, nullptr, true},
        {"source folder removed and made again",
         [](Pair& pair, const std::string&) {
             fs::remove_all(pair.left / "A");
             pair.left.write("A/2", "fresh");
         },
         {}, {"A", "A/1", "A/2"}, "fresh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        test::TempFolder outside;
        pair.left.write("A/1", "1");
        pair.left.write("A/2", "2");
        bool changed = false;
        const SyncOutcome outcome =
            pair.run({{Kind::add, "A/1", Side::right, false, 1}, {Kind::add, "A/2", Side::right, false, 1}}, false,
                     FileSystem::standard(), {}, [&](const SyncProgress& progress) {
                         if (progress.completed != 1 || changed) return;
                         changed = true;
                         c.change(pair, outside.path());
                     });
        EXPECT_EQ(outcome.failures, c.failures);
        EXPECT_EQ(outcome.stopped.has_value(), c.stops);
        // The listing names a link by where it leads: the link is looked at
        // on its own, and the folder it leads to must have stayed empty.
        std::set<std::string> right = pair.right.listing();
        std::erase_if(right, [](const std::string& path) { return path.starts_with("../"); });
        EXPECT_EQ(right, c.right);
        if (!c.stops) { EXPECT_EQ(fs::is_symlink(pair.right / "A"), !c.second); }
        if (c.second) { EXPECT_EQ(pair.right.read("A/2"), c.second); }
        EXPECT_FALSE(outside.exists("2"));
        EXPECT_FALSE(outside.exists("old right/A/2"));
    }
}

TEST(Executor, RemovesAtOnceOrToTheTrash)
{
    Pair pair;
    pair.right.write("Old/deep/x.txt", "x");
    pair.right.write("executor-gone.txt", "x");
    SyncOutcome outcome = pair.run({{Kind::remove, "Old", Side::right, true, 0}, {Kind::remove, "never-there", Side::right, false, 0}});
    EXPECT_EQ(outcome.removed, 2);  // an item already gone counts as removed
    EXPECT_EQ(pair.right.listing(), (std::set<std::string>{"executor-gone.txt"}));

    outcome = pair.run({{Kind::remove, "executor-gone.txt", Side::right, false, 0}}, true);
    EXPECT_EQ(outcome.removed, 1);
    EXPECT_FALSE(pair.right.exists("executor-gone.txt"));
    EXPECT_TRUE(std::filesystem::exists(pair.trash + "executor-gone.txt"));
}

TEST(Executor, WithoutATrashRemovedItemsAreKeptInTheRemovedFolder)
{
    Pair pair;
    pair.right.write("Docs/a.txt", "keep me");
    test::FaultyFileSystem faulty;
    faulty.fail(Fault::trash, ENOTSUP);
    SyncOutcome outcome = pair.run({{Kind::remove, "Docs/a.txt", Side::right, false, 0}}, true, faulty);
    EXPECT_EQ(outcome.removed, 1);
    EXPECT_EQ(outcome.keptWithoutTrash, 1);
    std::string kept;
    for (const std::string& item : pair.right.listing())
        if (item.ends_with("/Docs/a.txt")) kept = item;
    EXPECT_TRUE(std::regex_match(kept, std::regex(R"(\.kolvar-removed/\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d/Docs/a\.txt)"))) << kept;
    EXPECT_EQ(pair.right.read(kept), "keep me");
}

// A removed-items folder that others may write into, or that another user
// made on a shared drive, is never used: the item stays where it was. On a
// drive that keeps no permission bits (exFAT through FUSE shows every
// folder open to all), the bits say nothing of the folder, and only another
// owner refuses it: otherwise nothing could ever be removed there.
TEST(Executor, ARemovedItemsFolderOthersCanReachIsRefused)
{
    // Reports the drive's type as given; 0 leaves the real one.
    struct DriveOfType : test::FaultyFileSystem {
        std::int64_t type = 0;
        FsStatus fileSystemType(const std::string& path, std::int64_t& found) override
        {
            if (type == 0) return FaultyFileSystem::fileSystemType(path, found);
            found = type;
            return FsStatus::success();
        }
    };
    constexpr std::int64_t fuse = 0x65735546;
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        std::int64_t driveType;
        bool refused;
    };
    std::vector<Case> cases{{"writable by all", 0777, ::geteuid(), 0, true},
                            {"writable by the group", 0770, ::geteuid(), 0, true},
                            {"open to all on a drive that keeps no bits", 0777, ::geteuid(), fuse, false}};
    if (::geteuid() == 0) {
        cases.push_back({"another user's", 0700, 65534, 0, true});
        cases.push_back({"another user's on a drive that keeps no bits", 0777, 65534, fuse, true});
    }
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Pair pair;
        pair.right.write("Docs/a.txt", "keep me");
        const std::string removed = pair.right.path() + "/.kolvar-removed";
        ASSERT_EQ(::mkdir(removed.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(removed.c_str(), each.mode), 0);
        ASSERT_EQ(::chown(removed.c_str(), each.owner, static_cast<gid_t>(-1)), 0);
        DriveOfType faulty;
        faulty.type = each.driveType;
        faulty.fail(Fault::trash, ENOTSUP);
        SyncOutcome outcome = pair.run({{Kind::remove, "Docs/a.txt", Side::right, false, 0}}, true, faulty);
        if (!each.refused) {
            EXPECT_TRUE(outcome.failures.empty());
            EXPECT_EQ(outcome.keptWithoutTrash, 1);
            EXPECT_FALSE(pair.right.exists("Docs/a.txt"));
            continue;
        }
        EXPECT_EQ(outcome.removed, 0);
        EXPECT_EQ(outcome.keptWithoutTrash, 0);
        ASSERT_EQ(outcome.failures.size(), 1u);
        EXPECT_NE(outcome.failures[0].message.find("not this user's own"), std::string::npos) << outcome.failures[0].message;
        EXPECT_EQ(pair.right.read("Docs/a.txt"), "keep me");
        EXPECT_EQ(pair.right.listing(), (std::set<std::string>{".kolvar-removed", "Docs", "Docs/a.txt"}));
    }
}

// An item the run would remove or replace is still what the preview saw, or
// it is left alone and reported: an edit made since is never lost.
TEST(Executor, LeavesAloneWhatChangedSinceThePreview)
{
    namespace fs = std::filesystem;
    const double then = 1'600'000'000;
    struct Case {
        const char* name;
        Change change;
        // Runs between the preview and the run.
        std::function<void(Pair&)> meanwhile;
        // Runs once the run has copied the new version aside, before it is
        // put in place.
        std::function<void(Pair&)> duringCopy;
        std::set<std::string> right;  // what the right holds afterwards
        const char* contents;          // what the change's file holds afterwards
    };
    const auto edit = [](const char* path) { return [=](Pair& pair) { pair.right.write(path, "edited"); }; };
    const std::set<std::string> untouched{"Old.txt", "Folder", "Folder/a.txt", "Same.txt", "Conflict.txt"};
    const Case cases[] = {
        {"removed file edited", {Kind::remove, "Old.txt", Side::right, false, 0}, edit("Old.txt"), {}, untouched, "edited"},
        {"removed file made a folder",
         {Kind::remove, "Old.txt", Side::right, false, 0},
         [](Pair& pair) {
             fs::remove(pair.right / "Old.txt");
             pair.right.write("Old.txt/inside.txt", "x");
         },
         {}, {"Old.txt", "Old.txt/inside.txt", "Folder", "Folder/a.txt", "Same.txt", "Conflict.txt"}, nullptr},
        {"a file saved into a removed folder", {Kind::remove, "Folder", Side::right, true, 0}, edit("Folder/new.txt"), {},
         {"Old.txt", "Folder", "Folder/a.txt", "Folder/new.txt", "Same.txt", "Conflict.txt"}, nullptr},
        {"a file in a removed folder edited", {Kind::remove, "Folder", Side::right, true, 0}, edit("Folder/a.txt"), {}, untouched,
         nullptr},
        {"updated file edited during the copy", {Kind::update, "Same.txt", Side::right, false, 3}, {}, edit("Same.txt"), untouched,
         "edited"},
        {"a conflict's older copy edited", {Kind::conflict, "Conflict.txt", Side::right, false, 3}, edit("Conflict.txt"), {},
         untouched, "edited"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        pair.left.write("Same.txt", "new", then + 10);
        pair.left.write("Conflict.txt", "new", then + 10);
        pair.right.write("Old.txt", "old", then);
        pair.right.write("Folder/a.txt", "old", then);
        pair.right.write("Same.txt", "old", then);
        pair.right.write("Conflict.txt", "old", then);
        const SyncPlan plan = pair.preview({c.change});
        if (c.meanwhile) c.meanwhile(pair);
        test::FaultyFileSystem faulty;
        if (c.duringCopy) faulty.before(Fault::copyFile, c.change.path, [&] { c.duringCopy(pair); });

        const SyncOutcome outcome = Executor(pair.left.path(), pair.right.path(), false, faulty).run(plan);
        EXPECT_EQ(outcome.skipped, (std::vector<SkippedChange>{{c.change.path, "changed since the preview"}}));
        EXPECT_TRUE(outcome.failures.empty());
        EXPECT_EQ(outcome.removed + outcome.updated + outcome.conflicts, 0);
        EXPECT_EQ(pair.right.listing(), c.right);
        if (c.contents) { EXPECT_EQ(pair.right.read(c.change.path), c.contents); }
        if (std::string(c.name) == "a file in a removed folder edited") { EXPECT_EQ(pair.right.read("Folder/a.txt"), "edited"); }
    }

    // What is still as the preview saw it goes as planned.
    Pair pair;
    pair.right.write("Folder/a.txt", "old", then);
    pair.right.write("Old.txt", "old", then);
    const SyncPlan plan = pair.preview({{Kind::remove, "Folder", Side::right, true, 0}, {Kind::remove, "Old.txt", Side::right, false, 0}});
    const SyncOutcome outcome = Executor(pair.left.path(), pair.right.path(), false).run(plan);
    EXPECT_EQ(outcome.removed, 2);
    EXPECT_TRUE(outcome.skipped.empty());
    EXPECT_TRUE(pair.right.listing().empty());
}

// Regression: the Trash was reached by the item's path once more, so a folder
// swapped for a link just before sent a file from outside the pair there.
TEST(Executor, TrashReachesTheItemThroughTheFolderTheRunHolds)
{
    namespace fs = std::filesystem;
    Pair pair;
    test::TempFolder outside;
    outside.write("Docs/a.txt", "not the pair's");
    pair.right.write("Docs/a.txt", "the pair's");
    const SyncPlan plan = pair.preview({{Kind::remove, "Docs/a.txt", Side::right, false, 0}});
    test::FaultyFileSystem faulty;
    faulty.before(Fault::trash, "Docs/a.txt", [&] {
        fs::rename(pair.right / "Docs", pair.right / "Moved");
        pair.right.link("Docs", outside / "Docs");
    });

    const SyncOutcome outcome = Executor(pair.left.path(), pair.right.path(), true, faulty).run(plan);
    EXPECT_EQ(outside.listing(), (std::set<std::string>{"Docs", "Docs/a.txt"}));
    EXPECT_EQ(outside.read("Docs/a.txt"), "not the pair's");
    for (const auto& entry : fs::directory_iterator(pair.trash)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_NE(contents, "not the pair's") << entry.path();
    }
    EXPECT_TRUE(outcome.failures.empty());
}

// A drive held in memory has no Trash: what a run removes there is kept in
// the side's removed-items folder, and the outcome says so.
TEST(Executor, OnADriveWithoutATrashRemovedItemsAreKeptAndCounted)
{
    namespace fs = std::filesystem;
    char made[] = "/dev/shm/kolvar-test-XXXXXX";
    struct statfs volume;
    if (::statfs("/dev/shm", &volume) != 0 || volume.f_type != 0x01021994 || !::mkdtemp(made))
        GTEST_SKIP() << "no memory-held drive at /dev/shm";
    const std::string right = made;
    const struct Cleanup {
        std::string path;
        ~Cleanup() { fs::remove_all(path); }
    } cleanup{right};
    test::TempFolder left;
    fs::create_directory(right + "/Docs");
    std::ofstream(right + "/Docs/a.txt") << "keep me";
    SyncPlan plan;
    plan.changes = {{Kind::remove, "Docs/a.txt", Side::right, false, 0}};
    plan.rightTree = Pair::treeOf(right);

    const SyncOutcome outcome = Executor(left.path(), right, true).run(plan);
    EXPECT_EQ(outcome.removed, 1);
    EXPECT_EQ(outcome.keptWithoutTrash, 1);
    EXPECT_FALSE(fs::exists(right + "/Docs/a.txt"));
    EXPECT_FALSE(fs::exists("/dev/shm/.Trash-" + std::to_string(::getuid())));
    ASSERT_TRUE(fs::is_directory(right + "/.kolvar-removed"));
    const std::string kept = right + "/.kolvar-removed/" + fs::directory_iterator(right + "/.kolvar-removed")->path().filename().string();
    EXPECT_TRUE(fs::exists(kept + "/Docs/a.txt"));
}

TEST(Executor, ConflictKeepsTheOlderCopyBesideTheNewer)
{
    Pair pair;
    pair.left.write("Notes.md", "old left", 1'600'000'000);
    pair.right.write("Notes.md", "newer right", 1'600'000'500);
    SyncOutcome outcome = pair.run({{Kind::conflict, "Notes.md", Side::left, false, 11}});
    EXPECT_EQ(outcome.conflicts, 1);
    EXPECT_EQ(pair.left.read("Notes.md"), "newer right");
    std::set<std::string> items = pair.left.listing();
    ASSERT_EQ(items.size(), 2u);
    items.erase("Notes.md");
    const std::string kept = *items.begin();
    EXPECT_TRUE(std::regex_match(kept, std::regex(R"(Notes \(conflict \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\)\.md)"))) << kept;
    EXPECT_EQ(pair.left.read(kept), "old left");
    // The kept copy is carried to the other side too, as it is.
    EXPECT_EQ(pair.right.listing(), (std::set<std::string>{"Notes.md", kept}));
    EXPECT_EQ(pair.right.read(kept), "old left");
    EXPECT_EQ(std::filesystem::last_write_time(pair.right / kept), std::filesystem::last_write_time(pair.left / kept));
    EXPECT_EQ(outcome.bytes, 11 + 8);
}

// A conflict name already taken, on either side (a user's file, another
// conflict of the same second), is never used: the next number is.
TEST(Executor, ConflictNamesTakenOnEitherSideArePassedOver)
{
    Pair pair;
    pair.left.write("Notes.md", "old left", 1'600'000'000);
    pair.right.write("Notes.md", "newer right", 1'600'000'500);
    // The stamps of this second and the next two, in case the run starts later.
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> stamps;
    for (std::time_t at = now; at <= now + 2; ++at) {
        char text[32];
        std::tm local{};
        localtime_r(&at, &local);
        std::strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", &local);
        stamps.emplace_back(text);
        pair.left.write(Executor::conflictPath("Notes.md", text), "taken on the left");
        pair.right.write(Executor::conflictPath("Notes.md", std::string(text) + " 2"), "taken on the right");
    }
    SyncOutcome outcome = pair.run({{Kind::conflict, "Notes.md", Side::left, false, 11}});
    EXPECT_TRUE(outcome.failures.empty()) << outcome.failures[0].message;
    EXPECT_EQ(outcome.conflicts, 1);
    EXPECT_EQ(pair.left.read("Notes.md"), "newer right");
    std::string kept;
    for (const std::string& stamp : stamps)
        if (pair.left.exists(Executor::conflictPath("Notes.md", stamp + " 3"))) kept = Executor::conflictPath("Notes.md", stamp + " 3");
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(pair.left.read(kept), "old left");
    EXPECT_EQ(pair.right.read(kept), "old left");
    for (const std::string& stamp : stamps) {
        EXPECT_EQ(pair.left.read(Executor::conflictPath("Notes.md", stamp)), "taken on the left");
        EXPECT_EQ(pair.right.read(Executor::conflictPath("Notes.md", stamp + " 2")), "taken on the right");
    }
}

TEST(Executor, ConflictNames)
{
    const std::string stamp = "2025-03-07 14.05.09";
    EXPECT_EQ(Executor::conflictPath("report.txt", stamp), "report (conflict 2025-03-07 14.05.09).txt");
    EXPECT_EQ(Executor::conflictPath("a/archive.tar.gz", stamp), "a/archive.tar (conflict 2025-03-07 14.05.09).gz");
    EXPECT_EQ(Executor::conflictPath("Makefile", stamp), "Makefile (conflict 2025-03-07 14.05.09)");
    EXPECT_EQ(Executor::conflictPath(".bashrc", stamp), ".bashrc (conflict 2025-03-07 14.05.09)");
    EXPECT_TRUE(std::regex_match(Executor::stamp(), std::regex(R"(\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d)")));
}

TEST(Executor, CancelStopsBetweenChanges)
{
    Pair pair;
    pair.left.write("a", "1");
    pair.left.write("b", "2");
    // The stop is asked for once "a" is in place; the run ends before "b".
    EXPECT_THROW(pair.run({{Kind::add, "a", Side::right, false, 1}, {Kind::add, "b", Side::right, false, 1}}, false,
                          FileSystem::standard(), [&] { return pair.right.exists("a"); }),
                 CancelledError);
    EXPECT_EQ(pair.right.listing(), (std::set<std::string>{"a"}));
}

TEST(Executor, NeverReachesThroughALinkInsideTheFolder)
{
    Pair pair;
    test::TempFolder outside;
    outside.write("victim.txt", "precious");
    pair.left.write("Docs/victim.txt", "overwrite attempt");
    pair.right.link("Docs", outside.path());

    SyncOutcome outcome = pair.run({
        {Kind::add, "Docs", Side::right, true, 0},
        {Kind::update, "Docs/victim.txt", Side::right, false, 17},
        {Kind::remove, "Docs/victim.txt", Side::right, false, 0},
    });
    EXPECT_EQ(outcome.failures.size(), 2u);
    EXPECT_EQ(outside.read("victim.txt"), "precious");
    EXPECT_EQ(outside.listing(), (std::set<std::string>{"victim.txt"}));
}

TEST(Executor, ManyCopiesLandInOrderAndCancelLeavesTheRestUntouched)
{
    Pair pair;
    std::vector<Change> changes{{Kind::add, "Docs", Side::right, true, 0}};
    for (int i = 0; i < 60; ++i) {
        const std::string name = "Docs/f" + std::to_string(100 + i);
        if (i != 7) pair.left.write(name, "contents " + std::to_string(i));  // f107 is missing
        changes.push_back({Kind::add, name, Side::right, false, 1});
    }
    pair.right.write("Docs/f150", "old");
    changes[51].kind = Kind::update;

    // Stopped halfway: what was put in place stays, nothing else is touched.
    std::vector<std::string> applied;
    EXPECT_THROW(pair.run(changes, false, FileSystem::standard(), [&] { return applied.size() >= 31; },
                          [&](const SyncProgress& p) {
                              if (p.completed > 0 && applied.size() < static_cast<std::size_t>(p.completed)) applied.push_back(p.currentPath);
                          }),
                 CancelledError);
    std::set<std::string> listing = pair.right.listing();
    EXPECT_EQ(listing.size(), 31u);  // Docs, 29 copies (f107 failed), and the old f150
    for (const std::string& item : listing) EXPECT_EQ(item.find(".kolvar-"), std::string::npos) << item;
    EXPECT_EQ(pair.right.read("Docs/f150"), "old");

    // Run again to the end (what is there now gets updated): every copy in
    // place, the missing source reported.
    for (Change& change : changes)
        if (!change.isDirectory) change.kind = Kind::update;
    SyncOutcome outcome = pair.run(changes);
    EXPECT_EQ(outcome.failures, (std::vector<SyncFailure>{{"Docs/f107", "No such file or directory"}}));
    EXPECT_EQ(outcome.updated, 59);
    EXPECT_EQ(pair.right.listing().size(), 60u);
    EXPECT_EQ(pair.right.read("Docs/f150"), "contents 50");
    EXPECT_EQ(pair.right.read("Docs/f159"), "contents 59");
}

TEST(Executor, CopiesAmongManyMeetInjectedFaults)
{
    Pair pair;
    std::vector<Change> changes;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "Sub/f" + std::to_string(100 + i);
        pair.left.write(name, "x");
        pair.right.write(name, "old");
        changes.push_back({Kind::update, name, Side::right, false, 1});
    }
    test::FaultyFileSystem faulty;
    faulty.fail(Fault::copyFile, ENOSPC, "f110");
    faulty.fail(Fault::replace, EACCES, "f120");
    SyncOutcome outcome = pair.run(changes, false, faulty);
    EXPECT_EQ(outcome.failures, (std::vector<SyncFailure>{{"Sub/f110", "No space left on device"}, {"Sub/f120", "Permission denied"}}));
    EXPECT_EQ(outcome.updated, 38);
    EXPECT_EQ(pair.right.read("Sub/f110"), "old");
    EXPECT_EQ(pair.right.read("Sub/f120"), "old");
    EXPECT_EQ(pair.right.listing().size(), 41u);  // no temporary copy left behind
}

TEST(Executor, AddNeverReplacesWhatAppearedSincePlanning)
{
    // A plan of a few changes and one of many: both
    // must leave an unplanned item alone.
    for (int count : {2, 40}) {
        Pair pair;
        test::TempFolder outside;
        outside.write("target.txt", "outside");
        std::vector<Change> changes;
        for (int i = 0; i < count; ++i) {
            const std::string name = "f" + std::to_string(100 + i);
            pair.left.write(name, "new");
            changes.push_back({Kind::add, name, Side::right, false, 3});
        }
        pair.right.write("f100", "saved meanwhile");
        pair.right.link("f101", outside / "target.txt");

        SyncOutcome outcome = pair.run(changes);
        EXPECT_EQ(outcome.failures, (std::vector<SyncFailure>{{"f100", "File exists"}, {"f101", "File exists"}})) << count;
        EXPECT_EQ(pair.right.read("f100"), "saved meanwhile");
        EXPECT_EQ(outside.read("target.txt"), "outside");
        EXPECT_EQ(pair.right.listing().size(), static_cast<std::size_t>(count));
    }
}

// Regression: when the newer copy failed and the older one could not be put
// back under its name, the item was reported with the copy's error alone,
// and the older copy seemed lost.
TEST(Executor, ConflictWhoseOlderCopyCannotGoBackSaysWhereItIs)
{
    Pair pair;
    pair.left.write("Notes.md", "old left", 1'600'000'000);
    pair.right.write("Notes.md", "newer right", 1'600'000'500);
    test::FaultyFileSystem faulty;
    faulty.fail(Fault::copyFile, ENOSPC, "Notes.md");
    faulty.fail(Fault::move, EACCES, ").md\n");  // only the move back, from the conflict name
    SyncOutcome outcome = pair.run({{Kind::conflict, "Notes.md", Side::left, false, 11}}, false, faulty);
    const std::set<std::string> items = pair.left.listing();
    ASSERT_EQ(items.size(), 1u);
    const std::string kept = *items.begin();
    EXPECT_EQ(pair.left.read(kept), "old left");
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].path, "Notes.md");
    EXPECT_EQ(outcome.failures[0].message, "No space left on device. The older copy could not be put back; it is now " + kept);
}

// Regression: a removal whose item could not be looked at ("Permission
// denied") counted as done.
TEST(Executor, RemovalCountsAsDoneOnlyWhenNothingIsThere)
{
    struct LookUpRefused : test::FaultyFileSystem {
        FsStatus detailsAt(const FolderHandle& folder, const std::string& name, ItemInfo& info) override
        {
            if (name == "locked.txt") return FsStatus::fromErrno(EACCES);
            return FaultyFileSystem::detailsAt(folder, name, info);
        }
    } disk;
    Pair pair;
    pair.right.write("locked.txt", "x");
    SyncOutcome outcome = pair.run({{Kind::remove, "locked.txt", Side::right, false, 0}, {Kind::remove, "never-there", Side::right, false, 0}},
                                   false, disk);
    EXPECT_EQ(outcome.removed, 1);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].path, "locked.txt");
    EXPECT_EQ(outcome.failures[0].message, "Permission denied");
    EXPECT_TRUE(pair.right.exists("locked.txt"));
}

// Regression: temporary copies left by a killed run stayed for good, or
// were cleared only from a folder a later run copied into, and then along
// with any file of the user's named like one.
TEST(Executor, NextRunClearsWhatAKilledRunLeftAndNothingElse)
{
    Pair pair;
    pair.left.write("Docs/a.txt", "new");
    pair.right.write("Docs/a.txt", "old");
    killedRun(pair, {{Kind::update, "Docs/a.txt", Side::right, false, 3}}, "Docs/a.txt");
    const std::set<std::string> leftover = temporariesIn(pair.right, "Docs");
    ASSERT_EQ(leftover.size(), 1u);

    // The user's own files that merely look like temporary copies, old ones
    // too, are no run's leftovers.
    const std::string lookalike = ".kolvar-0B7E1C53-9D3A-4E7B-8F21-5A6C4D3B2E10";
    pair.right.write("Docs/" + lookalike, "mine", static_cast<double>(std::time(nullptr) - 7200));
    pair.right.write("Docs/.kolvar-notes", "mine too");
    // The next run copies nothing into Docs.
    pair.left.write("Other/b.txt", "b");
    const SyncOutcome outcome = pair.run({{Kind::add, "Other/b.txt", Side::right, false, 1}});
    EXPECT_EQ(outcome.added, 1);
    EXPECT_EQ(pair.right.listing(),
              (std::set<std::string>{"Docs", "Docs/a.txt", "Docs/" + lookalike, "Docs/.kolvar-notes", "Other", "Other/b.txt"}));
    EXPECT_EQ(pair.right.read("Docs/a.txt"), "old");
}

// Two runs of one folder at once: the second leaves the first's temporary
// copy alone, and the first puts it in place.
TEST(Executor, RunStillGoingKeepsItsTemporaryCopies)
{
    Pair pair;
    pair.left.write("Docs/a.txt", "new");
    pair.right.write("Docs/a.txt", "old");
    int paused[2], resume[2];
    ASSERT_EQ(::pipe(paused), 0);
    ASSERT_EQ(::pipe(resume), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The first run waits with its copy made, before putting it in place.
        test::FaultyFileSystem faulty;
        faulty.before(Fault::replace, "Docs/a.txt", [&] {
            char byte = 0;
            if (::write(paused[1], &byte, 1) != 1 || ::read(resume[0], &byte, 1) != 1) ::_exit(2);
        });
        const SyncOutcome outcome = pair.run({{Kind::update, "Docs/a.txt", Side::right, false, 3}}, false, faulty);
        ::_exit(outcome.updated == 1 ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(::read(paused[0], &byte, 1), 1);
    ASSERT_EQ(temporariesIn(pair.right, "Docs").size(), 1u);
    pair.left.write("Other/b.txt", "b");
    EXPECT_EQ(pair.run({{Kind::add, "Other/b.txt", Side::right, false, 1}}).added, 1);
    EXPECT_EQ(temporariesIn(pair.right, "Docs").size(), 1u);

    ASSERT_EQ(::write(resume[1], &byte, 1), 1);
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(pair.right.read("Docs/a.txt"), "new");
    EXPECT_EQ(pair.right.listing(), (std::set<std::string>{"Docs", "Docs/a.txt", "Other", "Other/b.txt"}));
    for (int fd : {paused[0], paused[1], resume[0], resume[1]}) ::close(fd);
}

// A long stretch of folders made and files copied goes on two threads: the
// outcome, the failures and their order, and what a stop leaves are as one
// thread would have them.
TEST(Executor, LongStretchOfCopiesOnTwoThreads)
{
    const auto makePair = [](Pair& pair, std::vector<Change>& changes) {
        for (int folder = 0; folder < 20; ++folder) {
            const std::string name = "D" + std::to_string(folder);
            changes.push_back({Kind::add, name, Side::right, true, 0});
            for (int file = 0; file < 20; ++file) {
                const std::string path = name + "/f" + std::to_string(file);
                if (path != "D7/f3") pair.left.write(path, path + " contents", 1'600'000'000 + file);  // D7/f3 is missing
                changes.push_back({Kind::add, path, Side::right, false, static_cast<std::int64_t>(path.size() + 9)});
            }
        }
        pair.right.write("D9/f9", "old");
        changes[9 * 21 + 1 + 9].kind = Kind::update;  // D9/f9
        // Left by a killed run: cleared before the copies start.
        killedRun(pair, {changes[9 * 21 + 1 + 9]}, "D9/f9");
        ASSERT_EQ(temporariesIn(pair.right, "D9").size(), 1u);
    };
    const auto noTemporaries = [](const Pair& pair) {
        for (const std::string& item : pair.right.listing()) EXPECT_EQ(item.find(".kolvar-"), std::string::npos) << item;
    };

    {
        SCOPED_TRACE("to the end, with faults");
        Pair pair;
        std::vector<Change> changes;
        makePair(pair, changes);
        test::FaultyFileSystem faulty;
        faulty.fail(Fault::copyFile, ENOSPC, "D15/f11");
        faulty.fail(Fault::move, EACCES, "D2/f0");
        int lastCompleted = 0;
        bool inOrder = true;
        const SyncOutcome outcome = pair.run(changes, false, faulty, {}, [&](const SyncProgress& p) {
            inOrder = inOrder && p.completed >= lastCompleted && p.total == 420;
            lastCompleted = p.completed;
        });
        EXPECT_EQ(outcome.failures, (std::vector<SyncFailure>{{"D2/f0", "Permission denied"},
                                                               {"D7/f3", "No such file or directory"},
                                                               {"D15/f11", "No space left on device"}}));
        EXPECT_EQ(outcome.added, 20 + 400 - 4);
        EXPECT_EQ(outcome.updated, 1);
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(lastCompleted, 420);
        for (const Change& change : changes) {
            if (change.isDirectory || change.path == "D7/f3" || change.path == "D15/f11" || change.path == "D2/f0") continue;
            EXPECT_EQ(pair.right.read(change.path), change.path + " contents");
        }
        EXPECT_FALSE(std::filesystem::exists(pair.right / "D15/f11"));
        noTemporaries(pair);
    }
    {
        SCOPED_TRACE("stopped partway");
        Pair pair;
        std::vector<Change> changes;
        makePair(pair, changes);
        int completed = 0;
        EXPECT_THROW(pair.run(changes, false, FileSystem::standard(), [&] { return completed >= 200; },
                              [&](const SyncProgress& p) { completed = p.completed; }),
                     CancelledError);
        // Every folder was made first; each file is whole or not there.
        int copied = 0;
        for (const Change& change : changes) {
            if (change.isDirectory) {
                EXPECT_TRUE(std::filesystem::is_directory(pair.right / change.path)) << change.path;
            } else if (change.path != "D9/f9" && std::filesystem::exists(pair.right / change.path)) {
                EXPECT_EQ(pair.right.read(change.path), change.path + " contents");
                ++copied;
            }
        }
        EXPECT_GE(copied, 150);
        EXPECT_LT(copied, 399);
        noTemporaries(pair);
    }
}
