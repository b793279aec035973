#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "Executor/SyncEngine.h"
#include "Support/PlanBuilders.h"
#include "Support/TempFolder.h"

using namespace kolvar;
using kolvar::test::TempFolder;
using kolvar::test::changePaths;

// The full scan that comes due checks the patched trees: whatever they hold
// that the disk does not is reported, and the scan's trees replace them.
TEST(HeldRuns, DueScanReportsWhatThePatchesGotWrong)
{
    TempFolder left, right;
    left.write("Docs/a.txt", "a", 1'600'000'000);
    const SyncEngine engine(left.path(), right.path(), SyncMode::mirror, {}, false);
    HeldScan held;
    engine.run(engine.preview());
    engine.preview(held, std::nullopt);
    ASSERT_TRUE(held.hasEvenPoint);

    held.left.tree["Docs/ghost.txt"] = FileEntry{1, fileTimeFromSeconds(1'600'000'000), false};
    left.write("new.txt", "n", 1'600'000'000);
    std::vector<std::string> differences;
    SyncPlan patched = engine.preview(held, std::vector<ChangedFolder>{{""}}, {}, &differences);
    EXPECT_TRUE(differences.empty()) << "no scan is due yet";
    EXPECT_EQ(changePaths(patched), std::vector<std::string>({"new.txt"}));

    held.patches = SyncEngine::patchesPerScan;
    held.scannedAt -= SyncEngine::scanAge;
    const SyncPlan scanned = engine.preview(held, std::vector<ChangedFolder>{}, {}, &differences);
    EXPECT_EQ(differences, std::vector<std::string>({"Docs/ghost.txt"}));
    EXPECT_EQ(changePaths(scanned), std::vector<std::string>({"new.txt"}));
    EXPECT_FALSE(held.left.tree.contains("Docs/ghost.txt"));
    EXPECT_EQ(held.patches, 0);
}

// Two-way plans from the paths changed since the even point, with the
// baseline that point implies; a baseline file written by anyone else ends
// the even point, and the next preview scans.
TEST(HeldRuns, TwoWayPatchesPlanAsScansDoUntilTheBaselineIsNotTheirs)
{
    TempFolder left, right, support;
    const std::string baseline = support / "baseline.json";
    left.write("a.txt", "a", 1'600'000'000);
    left.write("Docs/b.txt", "b", 1'600'000'000);
    const SyncEngine engine(left.path(), right.path(), SyncMode::twoWay, {}, false, baseline);
    HeldScan held;
    const SyncPlan first = engine.preview(held, std::nullopt);
    engine.settle(first, engine.apply(first, held), held);
    ASSERT_TRUE(held.hasEvenPoint);

    right.write("Docs/b.txt", "b, edited on the right", 1'600'000'100);
    std::filesystem::remove(left / "a.txt");
    const SyncPlan patched = engine.preview(held, std::vector<ChangedFolder>{{""}, {"Docs"}});
    EXPECT_EQ(held.patches, 1);
    SyncPlan scanned = engine.preview();
    EXPECT_EQ(patched.changes, scanned.changes);
    ASSERT_EQ(patched.changes.size(), 2u);

    engine.baseline().save(Tree{});
    engine.preview(held, std::vector<ChangedFolder>{});
    EXPECT_EQ(held.patches, 0) << "a baseline it did not write makes the preview scan";
    EXPECT_FALSE(held.hasEvenPoint);
}

// A patched preview whose plan is not run (a check, a run held back) leaves
// its paths changed since the even point. A later patch plans them again,
// from fresh listings of both sides: a one-way pair watches its source only,
// and what the held right side says of them may be old by then.
TEST(HeldRuns, PathsLeftByAPlanNotRunArePlannedFromFreshListings)
{
    using Edit = std::function<void(const TempFolder& left, const TempFolder& right)>;
    struct Case {
        const char* name;
        SyncMode mode;
        Edit first;
        std::vector<ChangedFolder> firstFolders;
        Edit second;
        std::vector<ChangedFolder> secondFolders;
    };
    const Case cases[] = {
        {"a folder removed and made again keeps none of the old contents", SyncMode::mirror,
         [](const TempFolder& left, const TempFolder&) { std::filesystem::remove_all(left / "x"); }, {{""}},
         [](const TempFolder& left, const TempFolder&) { left.makeFolder("x"); }, {{""}, {"x", true}}},
        {"a right file made newer since is not overwritten", SyncMode::update,
         [](const TempFolder& left, const TempFolder&) { left.write("P.txt", "left v2", 1'600'000'100); }, {{""}},
         [](const TempFolder& left, const TempFolder& right) {
             right.write("P.txt", "right, newest of all", 1'600'000'900);
             left.write("x/q.txt", "q", 1'600'000'000);
         },
         {{"x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder left, right;
        for (const TempFolder* side : {&left, &right}) {
            side->write("P.txt", "old", 1'600'000'000);
            side->write("x/extra.txt", "e", 1'600'000'000);
        }
        const SyncEngine engine(left.path(), right.path(), c.mode, {}, false);
        HeldScan held;
        ASSERT_TRUE(engine.preview(held, std::nullopt).isEmpty());
        c.first(left, right);
        ASSERT_FALSE(engine.preview(held, c.firstFolders).isEmpty());

        c.second(left, right);
        const SyncPlan patched = engine.preview(held, c.secondFolders);
        EXPECT_EQ(patched.changes, engine.preview().changes);
        engine.settle(patched, engine.apply(patched, held), held);
        EXPECT_TRUE(engine.preview().isEmpty() || c.mode == SyncMode::update);
        EXPECT_EQ(held.right.tree, Scanner().scan(right.path()).tree);
    }
}

// A watched source swapped for an empty folder (a drive that did not mount
// over its mount point): the patched plan lists the three removed folders
// once each, and counts all 39 items in them as a full scan does, so the
// pair's automatic run is held back.
TEST(HeldRuns, APatchedPlanCountsWhatRemovedFoldersHold)
{
    TempFolder left, right;
    for (const TempFolder* side : {&left, &right})
        for (const std::string folder : {"2019", "2020", "2021"})
            for (int i = 0; i < 12; ++i) side->write(folder + "/" + std::to_string(i) + ".jpg", "photo", 1'600'000'000);
    const SyncEngine engine(left.path(), right.path(), SyncMode::mirror, {}, false);
    HeldScan held;
    ASSERT_TRUE(engine.preview(held, std::nullopt).isEmpty());

    for (const char* folder : {"2019", "2020", "2021"}) std::filesystem::remove_all(left / folder);
    const SyncPlan patched = engine.preview(held, std::vector<ChangedFolder>{{"", true}});
    EXPECT_EQ(held.patches, 1);
    EXPECT_EQ(patched.count(Change::Kind::remove), 3u);
    EXPECT_EQ(patched.removing.items, 39u);
    EXPECT_EQ(patched.removing.bytes, 36 * 5);
    EXPECT_TRUE(patched.removesMany());
}

// A full preview that plans a folder's removal names none of what the folder
// holds: its trees are not even anywhere else, and a later patch must not
// take them to be.
TEST(HeldRuns, AFullPreviewWithChangesGivesNoEvenPoint)
{
    TempFolder left, right;
    left.write("keep.txt", "k", 1'600'000'000);
    right.write("keep.txt", "k", 1'600'000'000);
    right.write("x/extra.txt", "e", 1'600'000'000);
    const SyncEngine engine(left.path(), right.path(), SyncMode::mirror, {}, false);
    HeldScan held;
    ASSERT_EQ(changePaths(engine.preview(held, std::nullopt)), std::vector<std::string>({"x"}));
    left.makeFolder("x");
    const SyncPlan patched = engine.preview(held, std::vector<ChangedFolder>{{""}, {"x", true}});
    EXPECT_EQ(changePaths(patched), std::vector<std::string>({"x/extra.txt"}));
}

// A pair that keeps its trees meets a change of permission bits alone in the
// listing of the changed folder, as a scan does, and after the run its trees
// hold the new bits: nothing is planned again.
TEST(HeldRuns, PermissionChangeAloneIsPatchedAndSettled)
{
    TempFolder left, right;
    left.write("Docs/secret.txt", "s", 1'600'000'000);
    const SyncEngine engine(left.path(), right.path(), SyncMode::mirror, {}, false);
    engine.run(engine.preview());
    HeldScan held;
    ASSERT_TRUE(engine.preview(held, std::nullopt).isEmpty());

    ::chmod((left / "Docs/secret.txt").c_str(), 0600);
    ::chmod((left / "Docs").c_str(), 0700);
    const SyncPlan patched = engine.preview(held, std::vector<ChangedFolder>{{""}, {"Docs"}});
    EXPECT_EQ(changePaths(patched), (std::vector<std::string>{"Docs", "Docs/secret.txt"}));
    EXPECT_EQ(patched.changes, engine.preview().changes);
    const SyncPlan after = engine.settle(patched, engine.apply(patched, held), held);
    EXPECT_TRUE(after.isEmpty());
    EXPECT_TRUE(engine.preview().isEmpty());
    EXPECT_EQ(held.right.tree, Scanner().scan(right.path()).tree);
}
