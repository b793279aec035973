#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Executor/BaselineFile.h"
#include "Executor/SyncEngine.h"
#include "Support/EnginePair.h"
#include "Support/FaultyFileSystem.h"
#include "Support/PlanBuilders.h"
#include "Support/TempFolder.h"

using namespace kolvar;

namespace {

// A time given in Unix seconds.
FileTime seconds(double unixSeconds) { return fileTimeFromSeconds(unixSeconds); }

}  // namespace
using Kind = Change::Kind;

namespace {

using Pair = test::EnginePair;
using test::changeIds;

void expectError(const SyncEngine& engine, const SyncError& expected)
{
    try {
        engine.preview();
        ADD_FAILURE() << "no error";
    } catch (const SyncError& error) {
        EXPECT_EQ(error, expected) << error.description();
    }
}

}  // namespace

TEST(SyncEngine, ValidatesTheTwoFolders)
{
    test::TempFolder home;
    home.makeFolder("Photos/Backup");
    home.makeFolder("Photo");
    home.link("Alias", home / "Photos");
    const auto engine = [&](const std::string& l, const std::string& r) { return SyncEngine(home / l, home / r, SyncMode::mirror, {}, false); };

    EXPECT_THROW(engine("Photos", "Photos/Backup").validate(), SyncError);
    EXPECT_THROW(engine("Photos/Backup", "Photos").validate(), SyncError);
    EXPECT_NO_THROW(engine("Photo", "Photos").validate());
    try {
        engine("Photos", "Alias").validate();
        ADD_FAILURE();
    } catch (const SyncError& error) {
        EXPECT_EQ(error, SyncError::sameFolder());
    }
    try {
        engine("Alias", "Photos/Backup/").validate();
        ADD_FAILURE();
    } catch (const SyncError& error) {
        EXPECT_EQ(error, SyncError::nested());
    }
}

TEST(SyncEngine, MissingLeftFolderIsReportedFirst)
{
    test::TempFolder folder;
    folder.makeFolder("right");
    expectError(SyncEngine(folder / "a", folder / "b", SyncMode::mirror, {}, false), SyncError::folderMissing(folder / "a"));
    expectError(SyncEngine(folder / "right", folder / "b", SyncMode::mirror, {}, false), SyncError::folderMissing(folder / "b"));
}

TEST(SyncEngine, OneWayModesNeitherReadNorWriteTheBaseline)
{
    Pair pair;
    pair.left.write("a.txt", "x");
    pair.support.write("baseline.json", "{\"a.txt\":{\"size\":1,\"modified\":0,\"isDirectory\":false}}");
    for (SyncMode mode : {SyncMode::mirror, SyncMode::update}) {
        EXPECT_EQ(changeIds(pair.engine(mode).preview()), (std::vector<std::string>{"add:right:a.txt"}));
    }
    pair.support.write("baseline.json", "untouched");
    pair.sync(SyncMode::mirror);
    EXPECT_EQ(pair.support.read("baseline.json"), "untouched");
}

TEST(SyncEngine, TwoWayRunsKeepABaseline)
{
    Pair pair;
    pair.left.write("Docs/a.txt", "left", 1'600'000'000);
    pair.right.write("b.txt", "right", 1'600'000'000);
    SyncOutcome first = pair.sync(SyncMode::twoWay);
    EXPECT_EQ(first.added, 3);
    auto baseline = pair.engine(SyncMode::twoWay).baseline().load();
    ASSERT_TRUE(baseline);
    EXPECT_EQ(baseline->size(), 3u);
    const FileEntry& kept = (*baseline)["Docs/a.txt"];
    EXPECT_EQ(kept.size, 4);
    EXPECT_EQ(kept.modified, seconds(1'600'000'000));
    EXPECT_FALSE(kept.isDirectory);
    struct stat written;
    ASSERT_EQ(::stat((pair.left / "Docs/a.txt").c_str(), &written), 0);
    EXPECT_EQ(kept.permissions, written.st_mode & 07777);
    EXPECT_TRUE(pair.engine(SyncMode::twoWay).preview().isEmpty());

    // Removed on the left after the run: removed on the right next time.
    std::filesystem::remove(pair.left / "b.txt");
    EXPECT_EQ(changeIds(pair.engine(SyncMode::twoWay).preview()), (std::vector<std::string>{"remove:right:b.txt"}));
}

TEST(SyncEngine, RunWithNothingToDoStillWritesTheBaseline)
{
    Pair pair;
    pair.left.write("a.txt", "same", 1'600'000'000);
    pair.right.write("a.txt", "same", 1'600'000'000);
    pair.left.write("only-left.txt", "x");
    SyncEngine engine = pair.engine(SyncMode::twoWay);
    engine.run(engine.preview());
    ASSERT_EQ(engine.baseline().load()->size(), 2u);

    std::filesystem::remove(pair.baseline());
    SyncPlan plan = engine.preview();
    ASSERT_TRUE(plan.isEmpty());
    engine.run(plan);
    auto baseline = engine.baseline().load();
    ASSERT_TRUE(baseline);
    EXPECT_EQ(baseline->size(), 2u);
    EXPECT_EQ(baseline->at("a.txt").modified, seconds(1'600'000'000));  // the left side's values
}

// One two-way run with a conflict leaves the pair even: the older copy,
// kept under its conflict name, is carried to the other side in the same
// run, and the baseline records both copies.
TEST(SyncEngine, OneRunWithAConflictLeavesThePairEven)
{
    Pair pair;
    pair.left.write("Docs/Notes.md", "base", 1'600'000'000);
    pair.right.write("Docs/Notes.md", "base", 1'600'000'000);
    pair.sync(SyncMode::twoWay);
    pair.left.write("Docs/Notes.md", "left edit", 1'600'000'100);
    pair.right.write("Docs/Notes.md", "right edit!", 1'600'000'200);

    const SyncOutcome outcome = pair.sync(SyncMode::twoWay);
    EXPECT_EQ(outcome.conflicts, 1);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(pair.left.read("Docs/Notes.md"), "right edit!");
    EXPECT_EQ(pair.left.listing(), pair.right.listing());
    std::set<std::string> items = pair.right.listing();
    items.erase("Docs");
    items.erase("Docs/Notes.md");
    ASSERT_EQ(items.size(), 1u);
    const std::string kept = *items.begin();
    EXPECT_TRUE(kept.starts_with("Docs/Notes (conflict ")) << kept;
    EXPECT_EQ(pair.right.read(kept), "left edit");

    EXPECT_TRUE(pair.engine(SyncMode::twoWay).preview().isEmpty());
    const std::optional<Tree> baseline = pair.engine(SyncMode::twoWay).baseline().load();
    ASSERT_TRUE(baseline);
    EXPECT_TRUE(baseline->contains("Docs/Notes.md"));
    EXPECT_TRUE(baseline->contains(kept));
}

// A kept copy that cannot be carried across (a full disk on the other side)
// is named as a failure under its own path; the conflict itself is done, the
// copy stays safe on its side, and the next run carries it.
TEST(SyncEngine, ConflictCopyThatCannotCrossIsNamedAndCarriedNextRun)
{
    Pair pair;
    pair.left.write("Notes.md", "base", 1'600'000'000);
    pair.right.write("Notes.md", "base", 1'600'000'000);
    pair.sync(SyncMode::twoWay);
    pair.left.write("Notes.md", "left edit", 1'600'000'100);
    pair.right.write("Notes.md", "right edit!", 1'600'000'200);

    test::FaultyFileSystem faulty;
    faulty.fail(test::FaultyFileSystem::Operation::copyFile, ENOSPC, "(conflict ");
    const SyncOutcome outcome = pair.sync(SyncMode::twoWay, faulty);
    EXPECT_EQ(outcome.conflicts, 1);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_TRUE(outcome.failures[0].path.starts_with("Notes (conflict ")) << outcome.failures[0].path;
    EXPECT_EQ(outcome.failures[0].message, "No space left on device");
    EXPECT_EQ(pair.left.read(outcome.failures[0].path), "left edit");
    EXPECT_EQ(pair.right.listing(), (std::set<std::string>{"Notes.md"}));

    EXPECT_EQ(changeIds(pair.engine(SyncMode::twoWay).preview()),
              (std::vector<std::string>{"add:right:" + outcome.failures[0].path}));
    pair.sync(SyncMode::twoWay);
    EXPECT_TRUE(pair.engine(SyncMode::twoWay).preview().isEmpty());
}

TEST(SyncEngine, FailedCopyStaysOutOfTheBaseline)
{
    Pair pair;
    pair.left.write("ok.txt", "x");
    pair.left.write("bad.txt", "y");
    test::FaultyFileSystem faulty;
    faulty.fail(test::FaultyFileSystem::Operation::copyFile, ENOSPC, "", 1);  // the first copy fails

    SyncEngine engine = pair.engine(SyncMode::twoWay, faulty);
    SyncPlan plan = engine.preview();
    SyncOutcome outcome = engine.run(plan);
    ASSERT_EQ(outcome.failures.size(), 1u);
    const std::string failed = outcome.failures[0].path;
    auto baseline = engine.baseline().load();
    ASSERT_TRUE(baseline);
    EXPECT_EQ(baseline->count(failed), 0u);
    EXPECT_EQ(baseline->size(), 1u);
    EXPECT_EQ(changeIds(engine.preview()), (std::vector<std::string>{"add:right:" + failed}));
}

TEST(SyncEngine, UnreadableBaselineMeansNone)
{
    Pair pair;
    for (const char* text : {"", "[]", "{\"a\":{\"size\":1}}", "{\"a\":{\"size\":\"1\",\"modified\":0,\"isDirectory\":false}}", "{\"a\":"}) {
        pair.support.write("baseline.json", text);
        EXPECT_FALSE(pair.engine(SyncMode::twoWay).baseline().load()) << text;
    }
    pair.support.write("baseline.json", "{}");
    EXPECT_TRUE(pair.engine(SyncMode::twoWay).baseline().load());
    EXPECT_FALSE(SyncEngine(pair.left.path(), pair.right.path(), SyncMode::twoWay, {}, false).baseline().load());
}

TEST(BaselineFile, RoundTripsEveryPathAndTime)
{
    Tree tree{
        {"Docs/a.txt", {12, fileTimeFromNanoseconds(1'700'000'000'123'456'789), false, 0644}},
        {"Docs", {0, seconds(1'600'000'000), true, 0755}},
        {"caf\xe9/na\xefve%41.txt", {3, seconds(1.5), false, 04711}},  // not UTF-8, and a literal "%41"
        {"100%.txt", {1, unknownFileTime, false}},
        {"late.txt", {1, FileTime::max(), false}},
        {"early.txt", {1, fileTimeFromNanoseconds(-1), false}},
        {"quote\"back\\slash\nnewline", {1, seconds(0), false}},
        {"\x01tab\there\rcontrol\x1f", {1, seconds(3), false}},
        {"résumé", {1, seconds(2), false}},
    };
    auto decoded = BaselineFile::decode(BaselineFile::encode(tree));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, tree);

    // Valid names are their own keys; a newer writer's extra keys are ignored.
    auto extra = BaselineFile::decode(R"({"a b":{"size":1,"modified":-978307200,"isDirectory":false,"hash":"x"}})");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->at("a b"), (FileEntry{1, seconds(0), false}));
}

// Regression: "/" was never taken for a folder holding the other, so a
// preview of an empty folder against "/" planned removing etc/ and usr/, and
// "/" against a folder planned copying the whole disk.
TEST(SyncEngine, FolderInsideTheOtherIsFoundByWholeComponents)
{
    test::TempFolder home;
    home.makeFolder("Photos/Backup");
    home.makeFolder("Empty");
    home.link("Alias", home / "Photos");
    const std::pair<std::string, std::string> nested[] = {
        {home / "Empty", "/"},
        {"/", home / "Empty"},
        {home / "Empty", "//"},
        {home / "Photos//Backup/", home / "Photos"},
        {home / "Alias/Backup", home.path() + "//Photos/"},
    };
    for (const auto& [left, right] : nested) {
        SCOPED_TRACE(left + " | " + right);
        // validate() is the first step of every preview; it is called alone
        // so that a fault here never scans the whole disk.
        try {
            SyncEngine(left, right, SyncMode::mirror, {}, false).validate();
            ADD_FAILURE() << "taken for two separate folders";
        } catch (const SyncError& error) {
            EXPECT_EQ(error, SyncError::nested());
        }
    }
}

TEST(SyncEngine, PlanListsTheLinksAndSpecialFilesItPassesOver)
{
    Pair pair;
    pair.left.write("a.txt", "x");
    pair.left.link("Docs/link", "/nowhere/at/all");
    ASSERT_EQ(mkfifo((pair.right / "pipe").c_str(), 0600), 0);
    SyncPlan plan = pair.engine(SyncMode::mirror).preview();
    std::sort(plan.skippedItems.begin(), plan.skippedItems.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    EXPECT_EQ(plan.skippedItems, (std::vector<SkippedItem>{{Side::left, "Docs/link", SkippedItem::Kind::symbolicLink},
                                                          {Side::right, "pipe", SkippedItem::Kind::specialFile}}));
}

// A same-size edit soon after a sync must reach the other side on file
// systems that keep fine times, in every mode: the temporary folders of the
// tests live on one (tmpfs or ext4).
TEST(SyncEngine, SameSizeEditWithinTwoSecondsIsSynced)
{
    for (const SyncMode mode : {SyncMode::mirror, SyncMode::update, SyncMode::twoWay}) {
        SCOPED_TRACE(toText(mode));
        for (const double later : {0.5, 0.001}) {
            Pair pair;
            pair.left.write("f", "aaaa\n", 1'700'000'000);
            pair.sync(mode);
            ASSERT_EQ(pair.right.read("f"), "aaaa\n");
            pair.left.write("f", "bbbb\n", 1'700'000'000 + later);

            const SyncPlan plan = pair.engine(mode).preview();
            EXPECT_EQ(changeIds(plan), std::vector<std::string>{"update:right:f"}) << later << " s later";
            pair.engine(mode).run(plan);
            EXPECT_EQ(pair.right.read("f"), "bbbb\n") << later << " s later";
            // Once even, the pair stays even: the copy carries the time over.
            EXPECT_TRUE(pair.engine(mode).preview().isEmpty());
        }
    }
}

// Where both folders keep nanoseconds, a same-size edit whose time differs
// by a single nanosecond is an update, and an untouched file is not.
TEST(SyncEngine, SameSizeEditANanosecondApartIsSynced)
{
    const auto setTime = [](const std::string& path, long nanoseconds) {
        const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    const auto timeOf = [](const std::string& path) {
        struct stat item {};
        ::stat(path.c_str(), &item);
        return item.st_mtim;
    };
    for (const SyncMode mode : {SyncMode::mirror, SyncMode::update, SyncMode::twoWay}) {
        for (const long apart : {1L, 999L, 500'000L}) {
            SCOPED_TRACE(std::string(toText(mode)) + ", " + std::to_string(apart) + " ns apart");
            Pair pair;
            pair.left.write("f", "aaaa\n");
            pair.left.write("same", "kept\n");
            setTime(pair.left / "f", 400);
            setTime(pair.left / "same", 400);
            pair.sync(mode);
            ASSERT_EQ(timeOf(pair.right / "f").tv_nsec, 400);
            pair.left.write("f", "bbbb\n");
            setTime(pair.left / "f", 400 + apart);

            const SyncPlan plan = pair.engine(mode).preview();
            EXPECT_EQ(plan.comparison.timeTolerance, TimeTolerance::zero());
            EXPECT_EQ(changeIds(plan), std::vector<std::string>{"update:right:f"});
            pair.engine(mode).run(plan);
            EXPECT_EQ(pair.right.read("f"), "bbbb\n");
            EXPECT_EQ(timeOf(pair.right / "f").tv_nsec, 400 + apart);
            EXPECT_TRUE(pair.engine(mode).preview().isEmpty());
        }
    }
}

// A baseline written before times were kept in nanoseconds (seconds since
// 2001 in a double, no permission bits) plans as it did: an item removed on
// one side is removed on the other, not copied back because its time no
// longer reads back to the nanosecond. The next run writes the baseline anew.
TEST(SyncEngine, OlderBaselineInSecondsGivesTheSamePlan)
{
    Pair pair;
    for (const char* name : {"kept.txt", "gone.txt", "edited.txt"}) {
        pair.left.write(name, name);
        const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 123'456'789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (pair.left / name).c_str(), times, 0), 0);
    }
    SyncEngine engine = pair.engine(SyncMode::twoWay);
    engine.run(engine.preview());
    const std::string current = pair.support.read("baseline.json");
    ASSERT_NE(current.find("\"modifiedNs\":1700000000123456789"), std::string::npos) << current;
    // The same file as an older version wrote it.
    const std::string older = std::regex_replace(current, std::regex(R"(,"modifiedNs":-?[0-9]+,"permissions":[0-9]+)"), "");
    ASSERT_EQ(older.find("modifiedNs"), std::string::npos);
    pair.support.write("baseline.json", older);
    TimeTolerance precision;
    const std::optional<Tree> loaded = engine.baseline().load(precision);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(precision, BaselineFile::secondsPrecision);
    ASSERT_NE(loaded->at("kept.txt").modified, fileTimeFromNanoseconds(1'700'000'000'123'456'789))
        << "the double must lose the nanoseconds for this test to tell";

    std::filesystem::remove(pair.right / "gone.txt");
    pair.left.write("edited.txt", "edited on the left", 1'700'000'100);
    const SyncPlan plan = engine.preview();
    EXPECT_EQ(changeIds(plan), (std::vector<std::string>{"remove:left:gone.txt", "update:right:edited.txt"}));
    engine.run(plan);
    EXPECT_NE(pair.support.read("baseline.json").find("modifiedNs"), std::string::npos);
    EXPECT_TRUE(engine.preview().isEmpty());
}

// A mirror or update whose source changed an item's permission bits alone
// sets the bits on the copy and copies nothing: the copy keeps its inode and
// content. Two-way carries content and times only.
TEST(SyncEngine, PermissionChangesAloneReachTheDestination)
{
    struct Case {
        const char* name;
        SyncMode mode;
        const char* path;
        bool isFolder;
        mode_t before;
        mode_t after;
        bool carried;
    };
    const Case cases[] = {
        {"mirror: a file made private", SyncMode::mirror, "secret.txt", false, 0644, 0600, true},
        {"mirror: a file opened to the group", SyncMode::mirror, "shared.txt", false, 0600, 0640, true},
        {"mirror: a file made executable", SyncMode::mirror, "run.sh", false, 0644, 0755, true},
        {"mirror: a set-group-id bit", SyncMode::mirror, "tool", false, 0755, 02755, true},
        {"mirror: a folder made private", SyncMode::mirror, "Private", true, 0755, 0700, true},
        {"mirror: a folder opened", SyncMode::mirror, "Open", true, 0700, 0755, true},
        {"update: a file made private", SyncMode::update, "secret.txt", false, 0644, 0600, true},
        {"update: a folder made private", SyncMode::update, "Private", true, 0755, 0711, true},
        {"two-way: a file made private", SyncMode::twoWay, "secret.txt", false, 0644, 0600, false},
    };
    const auto statOf = [](const std::string& path) {
        struct stat item {};
        ::stat(path.c_str(), &item);
        return item;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        const std::string item = c.isFolder ? std::string(c.path) + "/inside.txt" : std::string(c.path);
        pair.left.write(item, "content", 1'700'000'000);
        ::chmod((pair.left / c.path).c_str(), c.before);
        pair.sync(c.mode);
        ASSERT_EQ(statOf(pair.right / c.path).st_mode & 07777, c.before);
        const ino_t copied = statOf(pair.right / item).st_ino;

        ::chmod((pair.left / c.path).c_str(), c.after);
        const SyncPlan plan = pair.engine(c.mode).preview();
        if (!c.carried) {
            EXPECT_TRUE(plan.isEmpty());
            continue;
        }
        ASSERT_EQ(plan.changes.size(), 1u);
        const Change& change = plan.changes.front();
        EXPECT_EQ(change.id(), std::string("update:right:") + c.path);
        EXPECT_TRUE(change.permissionsOnly);
        EXPECT_EQ(change.bytes, 0);
        const SyncOutcome outcome = pair.engine(c.mode).run(plan);
        EXPECT_TRUE(outcome.failures.empty());
        EXPECT_EQ(outcome.updated, 1);
        EXPECT_EQ(outcome.bytes, 0);
        EXPECT_EQ(statOf(pair.right / c.path).st_mode & 07777, c.after);
        EXPECT_EQ(statOf(pair.right / item).st_ino, copied) << "nothing is copied";
        EXPECT_EQ(pair.right.read(item), "content");
        EXPECT_TRUE(pair.engine(c.mode).preview().isEmpty());
    }
}

// A run killed after it made a folder (open to its user alone until filled)
// and filled it, but before it gave the folder its bits, leaves it at 0700:
// the next run gives it its bits.
TEST(SyncEngine, FolderLeftPrivateByAKilledRunGetsItsBitsNextRun)
{
    Pair pair;
    pair.left.write("Shared/Deep/a.txt", "a", 1'700'000'000);
    ::chmod((pair.left / "Shared").c_str(), 0755);
    ::chmod((pair.left / "Shared/Deep").c_str(), 0750);
    // What such a run leaves: the folders made private, the file copied.
    ASSERT_EQ(::mkdir((pair.right / "Shared").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((pair.right / "Shared/Deep").c_str(), 0700), 0);
    ASSERT_TRUE(std::filesystem::copy_file(pair.left / "Shared/Deep/a.txt", pair.right / "Shared/Deep/a.txt"));
    const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 0}};
    ::utimensat(AT_FDCWD, (pair.right / "Shared/Deep/a.txt").c_str(), times, 0);
    ::chmod((pair.right / "Shared/Deep/a.txt").c_str(), 0644);
    ::chmod((pair.left / "Shared/Deep/a.txt").c_str(), 0644);
    ::chmod((pair.right / "Shared").c_str(), 0700);
    ::chmod((pair.right / "Shared/Deep").c_str(), 0700);

    const SyncPlan plan = pair.engine(SyncMode::mirror).preview();
    EXPECT_EQ(changeIds(plan), (std::vector<std::string>{"update:right:Shared", "update:right:Shared/Deep"}));
    pair.engine(SyncMode::mirror).run(plan);
    struct stat folder {};
    ASSERT_EQ(::stat((pair.right / "Shared").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat((pair.right / "Shared/Deep").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0750u);
    EXPECT_TRUE(pair.engine(SyncMode::mirror).preview().isEmpty());
}

// The copy whose bits are to be set was replaced between the preview and
// the run: it is left alone, its bits too.
TEST(SyncEngine, PermissionChangeLeavesAloneAFileChangedSinceThePreview)
{
    Pair pair;
    pair.left.write("secret.txt", "content", 1'700'000'000);
    ::chmod((pair.left / "secret.txt").c_str(), 0644);
    pair.sync(SyncMode::mirror);
    ::chmod((pair.left / "secret.txt").c_str(), 0600);
    const SyncPlan plan = pair.engine(SyncMode::mirror).preview();
    ASSERT_EQ(changeIds(plan), std::vector<std::string>{"update:right:secret.txt"});
    pair.right.write("secret.txt", "written meanwhile", 1'700'000'050);
    ::chmod((pair.right / "secret.txt").c_str(), 0644);

    const SyncOutcome outcome = pair.engine(SyncMode::mirror).run(plan);
    ASSERT_EQ(outcome.skipped.size(), 1u);
    EXPECT_EQ(outcome.skipped.front().path, "secret.txt");
    struct stat item {};
    ASSERT_EQ(::stat((pair.right / "secret.txt").c_str(), &item), 0);
    EXPECT_EQ(item.st_mode & 07777, 0644u);
    EXPECT_EQ(pair.right.read("secret.txt"), "written meanwhile");
}

// A folder on one side and a file on the other at one path, both new: the
// folder stays and the file is kept beside it under its conflict name, and
// the same run carries that copy across.
TEST(SyncEngine, FolderAgainstFileKeepsTheFileAsAConflictCopy)
{
    for (const Side fileSide : {Side::right, Side::left}) {
        SCOPED_TRACE(toText(fileSide));
        Pair pair;
        const test::TempFolder& withFile = fileSide == Side::right ? pair.right : pair.left;
        const test::TempFolder& withFolder = fileSide == Side::right ? pair.left : pair.right;
        withFolder.write("a/x", "inside");
        withFile.write("a", "news");

        const SyncOutcome outcome = pair.sync(SyncMode::twoWay);
        EXPECT_EQ(outcome.conflicts, 1);
        EXPECT_TRUE(outcome.failures.empty());
        EXPECT_EQ(withFile.read("a/x"), "inside");
        const std::set<std::string> listing = withFile.listing();
        ASSERT_EQ(listing.size(), 3u);
        const std::string copy = *std::next(listing.begin());
        EXPECT_TRUE(copy.starts_with("a (conflict ")) << copy;
        EXPECT_EQ(withFile.read(copy), "news");
        EXPECT_EQ(pair.left.listing(), pair.right.listing());
        EXPECT_EQ(withFolder.read(copy), "news");
        EXPECT_TRUE(pair.engine(SyncMode::twoWay).preview().isEmpty());
    }
}

// After a run the baseline comes from the preview's trees with the folders
// the run touched listed again: it must hold exactly what fresh scans find
// even, whatever the run did (copies into new folders, removals of whole
// folders, a conflict, a renamed folder carried as a move).
TEST(SyncEngine, BaselineAfterARunIsWhatFreshScansFindEven)
{
    Pair pair;
    for (const test::TempFolder* side : {&pair.left, &pair.right}) {
        side->write("Keep/k.txt", "k", 1'600'000'000);
        side->write("Gone/deep/g.txt", "g", 1'600'000'000);
        side->write("Photos/2020/p1.jpg", "photo one", 1'600'000'000.25);
        side->write("Photos/2020/p2.jpg", "photo two", 1'600'000'000.5);
        side->write("Notes.md", "base", 1'600'000'000);
    }
    pair.sync(SyncMode::twoWay);

    pair.left.write("New/a/b/c.txt", "new", 1'600'000'100);
    std::filesystem::remove_all(pair.right / "Gone");
    std::filesystem::rename(pair.left / "Photos/2020", pair.left / "Photos/Summer 2020");
    pair.left.write("Notes.md", "left edit", 1'600'000'100);
    pair.right.write("Notes.md", "right edit!", 1'600'000'200);
    const SyncEngine engine = pair.engine(SyncMode::twoWay);
    const SyncOutcome outcome = engine.run(engine.preview());
    ASSERT_TRUE(outcome.failures.empty());
    EXPECT_EQ(outcome.conflicts, 1);

    const Scanner scanner(Scanner::defaultExcludes());
    const Tree left = scanner.scan(pair.left.path()).tree;
    const Tree right = scanner.scan(pair.right.path()).tree;
    Tree even;
    for (const auto& item : left)
        if (right.contains(item.first) && item.second.matches(right.at(item.first), TimeTolerance::zero())) even.insert(item);
    EXPECT_EQ(engine.baseline().load(), even);
    EXPECT_FALSE(even.contains("Gone"));
    EXPECT_TRUE(even.contains("Photos/Summer 2020/p2.jpg"));
    EXPECT_TRUE(even.contains("New/a/b/c.txt"));
}

// An edit made between the preview and its run, in a folder the run does not
// touch, is judged against the baseline at the next run: a one-sided edit,
// carried across, not a conflict.
TEST(SyncEngine, EditMadeWhileARunWaitsIsCarriedNextRun)
{
    Pair pair;
    for (const test::TempFolder* side : {&pair.left, &pair.right}) side->write("Quiet/q.txt", "q", 1'600'000'000);
    pair.sync(SyncMode::twoWay);
    pair.left.write("a.txt", "a", 1'600'000'000);
    const SyncEngine engine = pair.engine(SyncMode::twoWay);
    const SyncPlan plan = engine.preview();
    pair.right.write("Quiet/q.txt", "edited", 1'600'000'300);
    engine.run(plan);

    EXPECT_EQ(changeIds(engine.preview()), (std::vector<std::string>{"update:left:Quiet/q.txt"}));
}

// A run with nothing to do leaves a baseline that holds what is even as it
// is, but writes it again when it was written by another meanwhile.
TEST(SyncEngine, RunWithNothingToDoRewritesOnlyABaselineThatChanged)
{
    Pair pair;
    for (const test::TempFolder* side : {&pair.left, &pair.right}) side->write("a.txt", "same", 1'600'000'000);
    pair.sync(SyncMode::twoWay);
    const SyncEngine engine = pair.engine(SyncMode::twoWay);
    const Tree written = *engine.baseline().load();
    const auto stampOf = [&] {
        struct stat st {};
        stat(pair.baseline().c_str(), &st);
        return std::pair(st.st_ino, st.st_mtim.tv_nsec);
    };

    // Written a while ago: a later write cannot look the same.
    const timespec anHourAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    utimensat(AT_FDCWD, pair.baseline().c_str(), anHourAgo, 0);
    const auto before = stampOf();
    engine.run(engine.preview());
    EXPECT_EQ(stampOf(), before);

    // Written by another between the preview and the run (the same size, so
    // that only its time tells).
    const SyncPlan plan = engine.preview();
    Tree other = written;
    other["a.txt"].modified = seconds(1'600'000'009);
    engine.baseline().save(other);
    engine.run(plan);
    EXPECT_EQ(engine.baseline().load(), written);

    // Settled, but holding other than what is even when the preview reads
    // it: an entry with other values, or one for an item on neither side.
    Tree gone = written;
    gone["gone.txt"] = FileEntry{1, seconds(1'600'000'000), false};
    for (const Tree& stale : {other, gone}) {
        engine.baseline().save(stale);
        utimensat(AT_FDCWD, pair.baseline().c_str(), anHourAgo, 0);
        engine.run(engine.preview());
        EXPECT_EQ(engine.baseline().load(), written);
    }
}

// A mirror that removes a folder leaves what the run never syncs where it
// is (items the patterns leave out, links, special files): deleting
// outright, the folder is left alone and said; to the Trash, it goes whole
// and can be put back. Either way what it holds counts among what goes.
TEST(SyncEngine, AFolderHoldingWhatIsNeverSyncedIsNotDeletedOutright)
{
    struct Case {
        const char* holding;
        std::function<void(const std::string& folder)> make;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"an excluded item", [](const std::string& folder) { std::ofstream(folder + "/photo.raw") << "raw"; },
         "it holds items the exclusion patterns leave out"},
        {"a link", [](const std::string& folder) { ASSERT_EQ(::symlink("/etc/hostname", (folder + "/link").c_str()), 0); },
         "it holds links or special files the run passes over"},
        {"a named pipe", [](const std::string& folder) { ASSERT_EQ(::mkfifo((folder + "/pipe").c_str(), 0600), 0); },
         "it holds links or special files the run passes over"},
    };
    for (const Case& each : cases) {
        for (const bool useTrash : {false, true}) {
            SCOPED_TRACE(std::string(each.holding) + (useTrash ? ", to the Trash" : ", deleted outright"));
            test::dataHome();
            Pair pair;
            pair.right.write("a/x.jpg", "jpg");
            pair.right.write("gone.txt", "g");
            each.make(pair.right.path() + "/a");
            SyncEngine engine(pair.left.path(), pair.right.path(), SyncMode::mirror, {"*.raw"}, useTrash);
            const SyncPlan plan = engine.preview();
            if (each.reason.find("links") != std::string::npos) {
                EXPECT_EQ(plan.removing.items, 4u);  // gone.txt, a, a/x.jpg and what a holds besides
            }
            const SyncOutcome outcome = engine.run(plan);

            EXPECT_TRUE(outcome.failures.empty());
            EXPECT_FALSE(pair.right.exists("gone.txt"));
            if (useTrash) {
                EXPECT_TRUE(outcome.skipped.empty());
                EXPECT_FALSE(pair.right.exists("a"));
            } else {
                ASSERT_EQ(outcome.skipped.size(), 1u);
                EXPECT_EQ(outcome.skipped[0].path, "a");
                EXPECT_EQ(outcome.skipped[0].reason, each.reason);
                EXPECT_EQ(std::filesystem::directory_entry(pair.right.path() + "/a").exists(), true);
                EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pair.right.path() + "/a"), {}), 2);
            }
        }
    }
}
