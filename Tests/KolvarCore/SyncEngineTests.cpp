#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>

#include "Executor/BaselineFile.h"
#include "Executor/SyncEngine.h"
#include "Support/FaultyFileSystem.h"
#include "Support/TempFolder.h"

using namespace kolvar;
using Kind = Change::Kind;

namespace {

struct Pair {
    test::TempFolder left;
    test::TempFolder right;
    test::TempFolder support;

    std::string baseline() const { return support / "baselines/pair.json"; }
    SyncEngine engine(SyncMode mode, FileSystem& fs = FileSystem::standard()) const
    {
        return SyncEngine(left.path(), right.path(), mode, Scanner::defaultExcludes(), false, baseline(), fs);
    }
    SyncOutcome sync(SyncMode mode, FileSystem& fs = FileSystem::standard()) const
    {
        SyncEngine e = engine(mode, fs);
        return e.run(e.preview());
    }
};

std::vector<std::string> ids(const SyncPlan& plan)
{
    std::vector<std::string> result;
    for (const Change& change : plan.changes) result.push_back(change.id());
    return result;
}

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
    pair.support.write("baselines/pair.json", "{\"a.txt\":{\"size\":1,\"modified\":0,\"isDirectory\":false}}");
    for (SyncMode mode : {SyncMode::mirror, SyncMode::update}) {
        EXPECT_EQ(ids(pair.engine(mode).preview()), (std::vector<std::string>{"add:right:a.txt"}));
    }
    pair.support.write("baselines/pair.json", "untouched");
    pair.sync(SyncMode::mirror);
    EXPECT_EQ(pair.support.read("baselines/pair.json"), "untouched");
}

TEST(SyncEngine, TwoWayRunsKeepABaseline)
{
    Pair pair;
    pair.left.write("Docs/a.txt", "left", 1'600'000'000);
    pair.right.write("b.txt", "right", 1'600'000'000);
    SyncOutcome first = pair.sync(SyncMode::twoWay);
    EXPECT_EQ(first.added, 3);
    auto baseline = pair.engine(SyncMode::twoWay).loadBaseline();
    ASSERT_TRUE(baseline);
    EXPECT_EQ(baseline->size(), 3u);
    EXPECT_EQ((*baseline)["Docs/a.txt"], (FileEntry{4, 1'600'000'000, false}));
    EXPECT_TRUE(pair.engine(SyncMode::twoWay).preview().isEmpty());

    // Removed on the left after the run: removed on the right next time.
    std::filesystem::remove(pair.left / "b.txt");
    EXPECT_EQ(ids(pair.engine(SyncMode::twoWay).preview()), (std::vector<std::string>{"remove:right:b.txt"}));
}

TEST(SyncEngine, RunWithNothingToDoStillWritesTheBaseline)
{
    Pair pair;
    pair.left.write("a.txt", "same", 1'600'000'000);
    pair.right.write("a.txt", "same", 1'600'000'000.0000005);  // the same time to the microsecond
    pair.left.write("only-left.txt", "x");
    SyncEngine engine = pair.engine(SyncMode::twoWay);
    engine.run(engine.preview());
    ASSERT_EQ(engine.loadBaseline()->size(), 2u);

    std::filesystem::remove(pair.baseline());
    SyncPlan plan = engine.preview();
    ASSERT_TRUE(plan.isEmpty());
    engine.run(plan);
    auto baseline = engine.loadBaseline();
    ASSERT_TRUE(baseline);
    EXPECT_EQ(baseline->size(), 2u);
    EXPECT_EQ(baseline->at("a.txt").modified, 1'600'000'000);  // the left side's values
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
    const std::optional<Tree> baseline = pair.engine(SyncMode::twoWay).loadBaseline();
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

    EXPECT_EQ(ids(pair.engine(SyncMode::twoWay).preview()),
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
    auto baseline = engine.loadBaseline();
    ASSERT_TRUE(baseline);
    EXPECT_EQ(baseline->count(failed), 0u);
    EXPECT_EQ(baseline->size(), 1u);
    EXPECT_EQ(ids(engine.preview()), (std::vector<std::string>{"add:right:" + failed}));
}

TEST(SyncEngine, UnreadableBaselineMeansNone)
{
    Pair pair;
    for (const char* text : {"", "[]", "{\"a\":{\"size\":1}}", "{\"a\":{\"size\":\"1\",\"modified\":0,\"isDirectory\":false}}", "{\"a\":"}) {
        pair.support.write("baselines/pair.json", text);
        EXPECT_FALSE(pair.engine(SyncMode::twoWay).loadBaseline()) << text;
    }
    pair.support.write("baselines/pair.json", "{}");
    EXPECT_TRUE(pair.engine(SyncMode::twoWay).loadBaseline());
    EXPECT_FALSE(SyncEngine(pair.left.path(), pair.right.path(), SyncMode::twoWay, {}, false).loadBaseline());
}

TEST(BaselineFile, RoundTripsEveryPathAndTime)
{
    Tree tree{
        {"Docs/a.txt", {12, 1'700'000'000.123456789, false}},
        {"Docs", {0, 1'600'000'000, true}},
        {"caf\xe9/na\xefve%41.txt", {3, 1.5, false}},  // not UTF-8, and a literal "%41"
        {"100%.txt", {1, distantPast, false}},
        {"quote\"back\\slash\nnewline", {1, 0, false}},
        {"\x01tab\there\rcontrol\x1f", {1, 3, false}},
        {"résumé", {1, 2, false}},
    };
    auto decoded = BaselineFile::decode(BaselineFile::encode(tree));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, tree);

    // Valid names are their own keys; a newer writer's extra keys are ignored.
    auto extra = BaselineFile::decode(R"({"a b":{"size":1,"modified":-978307200,"isDirectory":false,"hash":"x"}})");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->at("a b"), (FileEntry{1, 0.0, false}));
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
            EXPECT_EQ(ids(plan), std::vector<std::string>{"update:right:f"}) << later << " s later";
            pair.engine(mode).run(plan);
            EXPECT_EQ(pair.right.read("f"), "bbbb\n") << later << " s later";
            // Once even, the pair stays even: the copy carries the time over.
            EXPECT_TRUE(pair.engine(mode).preview().isEmpty());
        }
    }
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
    const Tree left = scanner.scan(pair.left.path());
    const Tree right = scanner.scan(pair.right.path());
    Tree even;
    for (const auto& item : left)
        if (right.contains(item.first) && item.second.matches(right.at(item.first), 0)) even.insert(item);
    EXPECT_EQ(engine.loadBaseline(), even);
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

    EXPECT_EQ(ids(engine.preview()), (std::vector<std::string>{"update:left:Quiet/q.txt"}));
}

// A run with nothing to do leaves a baseline that holds what is even as it
// is, but writes it again when it was written by another meanwhile.
TEST(SyncEngine, RunWithNothingToDoRewritesOnlyABaselineThatChanged)
{
    Pair pair;
    for (const test::TempFolder* side : {&pair.left, &pair.right}) side->write("a.txt", "same", 1'600'000'000);
    pair.sync(SyncMode::twoWay);
    const SyncEngine engine = pair.engine(SyncMode::twoWay);
    const Tree written = *engine.loadBaseline();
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
    other["a.txt"].modified = 1'600'000'009;
    engine.saveBaseline(other);
    engine.run(plan);
    EXPECT_EQ(engine.loadBaseline(), written);

    // Settled, but holding other than what is even when the preview reads
    // it: an entry with other values, or one for an item on neither side.
    Tree gone = written;
    gone["gone.txt"] = FileEntry{1, 1'600'000'000, false};
    for (const Tree& stale : {other, gone}) {
        engine.saveBaseline(stale);
        utimensat(AT_FDCWD, pair.baseline().c_str(), anHourAgo, 0);
        engine.run(engine.preview());
        EXPECT_EQ(engine.loadBaseline(), written);
    }
}

// A mirror that removes a folder leaves the items the patterns leave out of
// it where they are: deleting outright, the folder is left alone and said;
// to the Trash, it goes whole and can be put back.
TEST(SyncEngine, AFolderHoldingExcludedItemsIsNotDeletedOutright)
{
    for (const bool useTrash : {false, true}) {
        SCOPED_TRACE(useTrash ? "to the Trash" : "deleted outright");
        test::dataHome();
        Pair pair;
        pair.right.write("a/photo.raw", "raw");
        pair.right.write("a/x.jpg", "jpg");
        pair.right.write("gone.txt", "g");
        SyncEngine engine(pair.left.path(), pair.right.path(), SyncMode::mirror, {"*.raw"}, useTrash);
        const SyncOutcome outcome = engine.run(engine.preview());

        EXPECT_TRUE(outcome.failures.empty());
        EXPECT_FALSE(pair.right.exists("gone.txt"));
        if (useTrash) {
            EXPECT_TRUE(outcome.skipped.empty());
            EXPECT_FALSE(pair.right.exists("a"));
        } else {
            ASSERT_EQ(outcome.skipped.size(), 1u);
            EXPECT_EQ(outcome.skipped[0].path, "a");
            EXPECT_EQ(outcome.skipped[0].reason, "it holds items the exclusion patterns leave out");
            EXPECT_EQ(pair.right.read("a/photo.raw"), "raw");
        }
    }
}
