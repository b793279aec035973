// Faults of the disk met during a run: each is reported for its item, the
// run goes on, nothing is lost or half-written, and the next run sets things
// right.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "Executor/SyncEngine.h"
#include "SafetySupport.h"
#include "Support/FaultyFileSystem.h"
#include "Support/PlanBuilders.h"
#include "Support/TempFolder.h"

using namespace kolvar;
using namespace kolvar::safety;
using Fault = test::FaultyFileSystem::Operation;

namespace {

using Pair = test::EnginePair;
using test::failedPaths;

}  // namespace

// One fault at a time, in mirror and in two-way mode: the faulty item is
// reported with the system's text, the others are synced, the faulty item's
// destination is its old content or its new one, and once the fault is gone
// the next runs leave both sides alike.
TEST(Faults, EachFaultIsReportedAndTheNextRunMends)
{
    struct Case {
        const char* name;
        Fault operation;
        int error;
        const char* pathPart;
        std::vector<std::string> failed;
        bool useTrash = false;
        bool twoWayOnly = false;
    };
    const std::vector<Case> cases{
        {"full disk during a copy", Fault::copyFile, ENOSPC, "b.txt", {"b.txt"}},
        {"rename into place fails", Fault::replace, EIO, "b.txt", {"b.txt"}},
        {"folder cannot be made", Fault::createDirectories, EACCES, "New", {"New"}},
        {"copy into a folder that cannot be made", Fault::createDirectories, EACCES, "Sub", {"Sub", "Sub/c.txt"}},
        {"removal refused", Fault::removeTree, EACCES, "gone.txt", {"gone.txt"}},
        {"no Trash and no removed-items folder", Fault::createDirectories, EROFS, ".kolvar-removed", {"gone.txt"}, true},
        {"conflict copy cannot be kept", Fault::move, EACCES, "both.txt", {"both.txt"}, false, true},
    };
    for (const Case& c : cases) {
        for (SyncMode mode : {SyncMode::mirror, SyncMode::twoWay}) {
            if (c.twoWayOnly && mode != SyncMode::twoWay) continue;
            SCOPED_TRACE(std::string(c.name) + ", " + std::string(toText(mode)));
            Pair pair;
            for (const auto* side : {&pair.left, &pair.right}) {
                side->write("b.txt", "old b", 1'700'000'000);
                side->write("both.txt", "base", 1'700'000'000);
                side->write("gone.txt", "gone", 1'700'000'000);
            }
            pair.sync(mode);  // the two-way baseline
            pair.left.write("a.txt", "a", 1'700'000'000);
            pair.left.write("Sub/c.txt", "c", 1'700'000'000);
            pair.left.makeFolder("New");
            pair.left.write("b.txt", "new b", 1'700'000'200);
            pair.left.write("both.txt", "left 2", 1'700'000'300);
            pair.right.write("both.txt", "right 2", 1'700'000'200);
            ::unlink((pair.left / "gone.txt").c_str());

            test::FaultyFileSystem faulty;
            faulty.fail(Fault::trash, EIO);  // a volume without a Trash
            faulty.fail(c.operation, c.error, c.pathPart);
            const SyncOutcome outcome = pair.sync(mode, faulty, c.useTrash);

            ASSERT_EQ(failedPaths(outcome), c.failed);
            for (const auto& failure : outcome.failures) EXPECT_EQ(failure.message, std::strerror(c.error));
            const Snapshot after = snapshot(pair.right.path());
            EXPECT_FALSE(holdsTemporaries(after));
            EXPECT_EQ(after.at("a.txt"), "a");
            EXPECT_TRUE(after.at("b.txt") == "old b" || after.at("b.txt") == "new b");
            if (c.failed[0] == "both.txt") {
                EXPECT_EQ(after.at("both.txt"), "right 2");
            }

            EXPECT_TRUE(pair.sync(mode).failures.empty());
            pair.sync(mode);  // carries a conflict copy kept by the run before
            EXPECT_TRUE(pair.engine(mode, FileSystem::standard()).preview().isEmpty());
            const Snapshot left = snapshot(pair.left.path()), right = snapshot(pair.right.path());
            EXPECT_EQ(right, left);
            EXPECT_EQ(right.at("b.txt"), "new b");
            EXPECT_EQ(right.at("both.txt"), "left 2");
            EXPECT_EQ(right.count("gone.txt"), 0u);
            if (mode == SyncMode::twoWay) {
                EXPECT_EQ(right.size(), 7u) << "with the conflict copy of \"right 2\"";
            }
        }
    }
}

// A failed copy in a conflict must not leave the target side without its
// own copy under the item's name.
TEST(Faults, ConflictWhoseCopyFailsKeepsTheTargetInPlace)
{
    Pair pair;
    pair.left.write("Notes.md", "same", 1'700'000'000);
    pair.right.write("Notes.md", "same", 1'700'000'000);
    pair.sync(SyncMode::twoWay);
    pair.left.write("Notes.md", "left edit", 1'700'000'100);
    pair.right.write("Notes.md", "right edit, newer", 1'700'000'200);

    test::FaultyFileSystem faulty;
    faulty.fail(Fault::copyFile, ENOSPC, "Notes");
    const SyncOutcome outcome = pair.sync(SyncMode::twoWay, faulty);
    ASSERT_EQ(failedPaths(outcome), std::vector<std::string>{"Notes.md"});
    EXPECT_EQ(snapshot(pair.left.path()), (Snapshot{{"Notes.md", "left edit"}}));

    pair.sync(SyncMode::twoWay);
    const Snapshot left = snapshot(pair.left.path());
    EXPECT_EQ(left.at("Notes.md"), "right edit, newer");
    EXPECT_EQ(left.size(), 2u) << "the older copy is kept beside it";
}

// A real partial write: the copying process may not write more than 64 KiB to
// any file, as on a disk that fills up halfway through a copy.
TEST(Faults, DiskFillingUpHalfwayThroughACopy)
{
    Pair pair;
    pair.left.write("big.bin", std::string(1 << 20, 'n'), 1'700'000'100);
    pair.left.write("small.txt", "small", 1'700'000'000);
    pair.right.write("big.bin", std::string(1 << 20, 'o'), 1'700'000'000);

    const CliResult run = runCli({"sync", "--json", pair.left.path(), pair.right.path()}, {.fileSizeLimit = 64 << 10});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find(R"("failures":[{"path":"big.bin","message":"File too large"}])"), std::string::npos) << run.out;
    const Snapshot right = snapshot(pair.right.path());
    EXPECT_FALSE(holdsTemporaries(right));
    EXPECT_EQ(right.at("big.bin"), std::string(1 << 20, 'o'));
    EXPECT_EQ(right.at("small.txt"), "small");

    EXPECT_EQ(runCli({"sync", pair.left.path(), pair.right.path()}).status, 0);
    EXPECT_EQ(snapshot(pair.right.path()), snapshot(pair.left.path()));
}

// Refusals of real permission bits, met by kolvar-cli run as an unprivileged
// user: a file it cannot read, a folder it cannot write.
TEST(Faults, PermissionRefusalsAsAnUnprivilegedUser)
{
    Pair pair;
    test::TempFolder data;
    pair.left.write("secret.txt", "secret", 1'700'000'100);
    pair.left.write("open.txt", "open", 1'700'000'000);
    pair.left.write("Locked/x.txt", "new x", 1'700'000'100);
    pair.right.write("Locked/x.txt", "old x", 1'700'000'000);
    pair.right.write("Locked/stale.txt", "stale", 1'700'000'000);
    for (const auto* folder : {&pair.left, &pair.right, &data}) giveTo(folder->path(), unprivileged);
    ::chmod((pair.left / "secret.txt").c_str(), 0);
    const CliRunOptions asNobody{.user = unprivileged, .dataHome = data.path()};

    for (const char* mode : {"mirror", "twoWay"}) {
        SCOPED_TRACE(mode);
        // A mirror gives the folder its source's bits at the end of its run:
        // it is locked again for each run.
        ::chmod((pair.right / "Locked").c_str(), 0555);
        const CliResult run = runCli({"sync", "--json", "--no-trash", "--mode", mode, pair.left.path(), pair.right.path()}, asNobody);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.out.find(R"({"path":"secret.txt","message":"Permission denied"})"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(R"({"path":"Locked/x.txt","message":"Permission denied"})"), std::string::npos) << run.out;
        const Snapshot right = snapshot(pair.right.path());
        EXPECT_FALSE(holdsTemporaries(right));
        EXPECT_EQ(right.at("open.txt"), "open");
        EXPECT_EQ(right.at("Locked/x.txt"), "old x");
        EXPECT_EQ(right.count("secret.txt"), 0u);
    }

    ::chmod((pair.left / "secret.txt").c_str(), 0644);
    ::chmod((pair.right / "Locked").c_str(), 0755);
    EXPECT_EQ(runCli({"sync", "--no-trash", pair.left.path(), pair.right.path()}, asNobody).status, 0);
    EXPECT_EQ(snapshot(pair.right.path()), snapshot(pair.left.path()));
}

// A folder the scan cannot enter holds items nobody can see; the other side's
// copies of them must not be taken for items that were removed.
TEST(Faults, FolderThatCannotBeReadRemovesNothingOnTheOtherSide)
{
    for (const char* mode : {"mirror", "twoWay"}) {
        SCOPED_TRACE(mode);
        Pair pair;
        test::TempFolder data;
        pair.left.write("Private/diary.txt", "diary", 1'700'000'000);
        pair.left.write("Private/Deep/notes.txt", "notes", 1'700'000'000);
        pair.left.write("top.txt", "top", 1'700'000'000);
        for (const auto* folder : {&pair.left, &pair.right, &data}) giveTo(folder->path(), unprivileged);
        const CliRunOptions asNobody{.user = unprivileged, .dataHome = data.path()};
        ASSERT_EQ(runCli({"sync", "--mode", mode, pair.left.path(), pair.right.path()}, asNobody).status, 0);
        const Snapshot synced = snapshot(pair.right.path());

        ::chmod((pair.left / "Private").c_str(), 0);
        const CliResult run = runCli({"sync", "--json", "--mode", mode, pair.left.path(), pair.right.path()}, asNobody);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.out.find(R"({"path":"Private","message":"Permission denied"})"), std::string::npos) << run.out;
        EXPECT_EQ(snapshot(pair.right.path()), synced);

        ::chmod((pair.left / "Private").c_str(), 0755);
        EXPECT_EQ(runCli({"sync", "--mode", mode, pair.left.path(), pair.right.path()}, asNobody).status, 0);
        EXPECT_EQ(snapshot(pair.right.path()), snapshot(pair.left.path()));
    }
}

// A damaged baseline means none: the two-way run plans as a first run, which
// removes nothing, and writes a good baseline again. A newer one with more
// keys in its entries is read as it is.
TEST(Faults, DamagedOrNewerBaseline)
{
    const std::string good = R"({"a.txt":{"size":1,"modified":700000000,"isDirectory":false}})";
    for (const std::string& text : {std::string(), good.substr(0, 30), std::string("\xff\xfe"), std::string(1'000'000, '{'),
                                    std::string(R"({"a.txt":{"size":-1.5}})")}) {
        Pair pair;
        pair.left.write("a.txt", "a", 1'700'000'000);
        pair.right.write("b.txt", "b", 1'700'000'000);
        pair.support.write("baseline.json", text);
        const SyncOutcome outcome = pair.sync(SyncMode::twoWay);
        EXPECT_EQ(outcome.removed, 0);
        EXPECT_EQ(snapshot(pair.left.path()), snapshot(pair.right.path()));
        EXPECT_EQ(pair.engine(SyncMode::twoWay, FileSystem::standard()).baseline().load()->size(), 2u);
    }
    Pair pair;
    pair.support.write("baseline.json", R"({"a.txt":{"size":1,"modified":700000000.5,"isDirectory":false,"hash":"ab","extra":{"x":[1]}}})");
    const auto baseline = pair.engine(SyncMode::twoWay, FileSystem::standard()).baseline().load();
    ASSERT_TRUE(baseline);
    EXPECT_EQ(baseline->at("a.txt").size, 1);
}
