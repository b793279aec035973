/*
 * Tests for the planner, which turns a left tree, a right tree and an optional baseline into an
 * ordered list of changes, and for the tidying and natural-order steps that fix that order. Most
 * tests are tables of cases: each row goes through Planner::plan with a mode and a Comparison, and
 * the resulting plan.changes is compared as a whole vector with changes made by the test builders,
 * so both content and order must match. The tidy and natural-order tests also check the sort
 * directly, against a stable sort of whole paths and against a hand-written comparator fed random
 * texts from printed fixed seeds. One test swaps the process-wide locale and restores it before
 * asserting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "FileSystem/Paths.h"
#include "Planner/NaturalOrder.h"
#include "Planner/Planner.h"
#include "Planner/Tidy.h"
#include "Support/PlanBuilders.h"

namespace kolvar {

// Readable failure output for changes: "add:right:Docs/a.txt dir=0 bytes=5".
static void PrintTo(const Change& change, std::ostream* out)
{
    *out << change.id() << " dir=" << change.isDirectory << " bytes=" << change.bytes;
    // A bits-only update and a content update of the same path share an id, so the flag is printed
    // to tell them apart in a failure message.
    if (change.permissionsOnly) *out << " permissions only";
}

}  // namespace kolvar

using namespace kolvar;

namespace {

using test::t0, test::file, test::dir;
using test::add, test::addDir, test::update, test::conflict, test::remove, test::removeDir, test::folderOverFile;

// Short aliases keep each table row on one line. In every builder the side is the one written to,
// e.g. add("a.txt", R, 1) copies a left-only file onto the right.
constexpr Side L = Side::left;
constexpr Side R = Side::right;

// One row of a planner table. Rows that leave out the tolerance use FileEntry::timeTolerance; the
// one-way rows show it is inclusive, since times 2.0 s apart match and 2.5 s apart do not.
struct PlanCase {
    const char* name;
    SyncMode mode;
    Tree left;
    Tree right;
    // nullopt means no earlier run: two-way then treats every one-sided item as new, and the
    // one-way modes ignore this field either way.
    std::optional<Tree> baseline;
    std::vector<Change> expected;  // in plan order
    TimeTolerance timeTolerance = FileEntry::timeTolerance;
};

// Besides the changes, checks that the plan keeps the comparison it was given and carries both
// input trees unchanged, since code that reads the plan later uses plan.leftTree and
// plan.rightTree rather than the caller's trees.
void expectPlans(const std::vector<PlanCase>& cases)
{
    for (const PlanCase& c : cases) {
        // All rows share one test, so the trace labels any failing expectation with its row name.
        SCOPED_TRACE(c.name);
        // The Comparison is built from the row's tolerance only, with its other settings at their
        // defaults.
        const SyncPlan plan = Planner::plan(c.mode, c.left, c.right, c.baseline, Comparison{c.timeTolerance});
        EXPECT_EQ(plan.changes, c.expected);
        EXPECT_EQ(plan.comparison.timeTolerance, c.timeTolerance);
        EXPECT_EQ(plan.leftTree, c.left);
        EXPECT_EQ(plan.rightTree, c.right);
    }
}

}  // namespace

// One-way modes write only to the right. Mirror makes the right equal the left whatever the times
// say; update copies only a left file newer by more than the tolerance and never removes a
// right-only item. A kind clash is planned as a removal of the right item followed by the new one
// in both modes.
TEST(PlannerOneWay, Rules)
{
    // Trees are keyed by relative paths with '/' separators, and each folder is an entry of its
    // own besides its contents.
    const Tree photos{{"Photos", dir()}, {"Photos/2019", dir()}, {"Photos/2019/a.jpg", file(9)}, {"notes.txt", file(3)}};
    // Removing a folder takes one line that covers everything under it, so the empty-left row
    // lists only notes.txt and Photos. Removals follow natural name order whatever their kind,
    // which puts notes.txt before Photos.
    expectPlans({
        {"mirror of an empty left removes only the top-level items", SyncMode::mirror, {}, photos, std::nullopt,
         {remove("notes.txt", R), removeDir("Photos", R)}},
        {"mirror: a newer right copy is overwritten by the left one", SyncMode::mirror,
         {{"a", file(5, t0)}}, {{"a", file(5, t0 + 3)}}, std::nullopt, {update("a", R, 5)}},
        {"mirror: times within the tolerance match", SyncMode::mirror,
         {{"a", file(5, t0)}}, {{"a", file(5, t0 + 2.0)}}, std::nullopt, {}},
        {"directory times alone are no change", SyncMode::mirror,
         {{"D", dir(t0)}, {"D/E", dir(t0)}}, {{"D", dir(t0 + 500)}, {"D/E", dir(t0 - 500)}}, std::nullopt, {}},
        {"mirror: a left file replaces a right folder, whose contents go with it", SyncMode::mirror,
         {{"a", file(4)}}, {{"a", dir()}, {"a/x", file(1)}, {"a/y", dir()}, {"a/y/z", file(1)}}, std::nullopt,
         {removeDir("a", R), add("a", R, 4)}},
        {"update: a newer right file is kept", SyncMode::update,
         {{"a", file(5, t0)}}, {{"a", file(5, t0 + 3)}}, std::nullopt, {}},
        {"update: an older left file of another size is not copied", SyncMode::update,
         {{"a", file(5, t0)}}, {{"a", file(6, t0 + 1)}}, std::nullopt, {}},
        {"update: newer by exactly the tolerance is not newer", SyncMode::update,
         {{"a", file(5, t0 + 2.0)}}, {{"a", file(6, t0)}}, std::nullopt, {}},
        {"update: newer by more than the tolerance is copied", SyncMode::update,
         {{"a", file(5, t0 + 2.5)}}, {{"a", file(6, t0)}}, std::nullopt, {update("a", R, 5)}},
        {"update never removes right-only items", SyncMode::update, {}, photos, std::nullopt, {}},
        {"update replaces the right item in a kind clash too", SyncMode::update,
         {{"a", dir()}, {"a/x", file(2)}}, {{"a", file(4)}}, std::nullopt,
         {remove("a", R), addDir("a", R), add("a/x", R, 2)}},
        {"one-way modes ignore a baseline", SyncMode::mirror,
         {{"a", file(1)}}, {}, Tree{{"a", file(1)}}, {add("a", R, 1)}},
    });
}

// Two-way planning uses the baseline to decide which side changed. conflict(path, side, bytes)
// names the side whose copy is the target and the size of the winning copy, so the byte count
// shows which copy travels.
TEST(PlannerTwoWay, Rules)
{
    // The three sizes (10, 11, 12) differ so that the bytes in each expected change show which
    // copy was carried.
    const FileEntry base = file(10, t0);
    // 100 s after the baseline, far beyond the default tolerance, so it always counts as an edit.
    const FileEntry editedEarlier = file(11, t0 + 100);
    const FileEntry editedLater = file(12, t0 + 200);
    // Worked case "both within the tolerance": the left is 1.5 s before the baseline and the right
    // 1.5 s after it, so each matches the baseline and neither counts as edited. The two sides are
    // 3 s apart, though, so they differ: the right is later and wins, and the left copy becomes
    // the target.
    expectPlans({
        {"first run: one-sided items are copied across, never removed", SyncMode::twoWay,
         {{"a.txt", file(1)}}, {{"b.txt", file(2)}}, std::nullopt, {add("a.txt", R, 1), add("b.txt", L, 2)}},
        {"first run: differing files are a conflict", SyncMode::twoWay,
         {{"a", editedLater}}, {{"a", editedEarlier}}, std::nullopt, {conflict("a", R, 12)}},
        {"deleted on the left, untouched on the right: removed on the right", SyncMode::twoWay,
         {}, {{"a.txt", base}}, Tree{{"a.txt", base}}, {remove("a.txt", R)}},
        {"deleted on the right, untouched on the left: removed on the left", SyncMode::twoWay,
         {{"a.txt", base}}, {}, Tree{{"a.txt", base}}, {remove("a.txt", L)}},
        {"deleted on the left, edited on the right: copied back", SyncMode::twoWay,
         {}, {{"a.txt", editedLater}}, Tree{{"a.txt", base}}, {add("a.txt", L, 12)}},
        {"a one-sided item the baseline lacks is new", SyncMode::twoWay,
         {}, {{"b.txt", base}}, Tree{{"a.txt", base}}, {add("b.txt", L, 10)}},
        {"edited on the left only", SyncMode::twoWay,
         {{"a", editedEarlier}}, {{"a", base}}, Tree{{"a", base}}, {update("a", R, 11)}},
        {"edited on the right only", SyncMode::twoWay,
         {{"a", base}}, {{"a", editedEarlier}}, Tree{{"a", base}}, {update("a", L, 11)}},
        {"edited on both sides, the right later: the left copy is the target", SyncMode::twoWay,
         {{"a", editedEarlier}}, {{"a", editedLater}}, Tree{{"a", base}}, {conflict("a", L, 12)}},
        {"edited on both sides, the left later: the right copy is the target", SyncMode::twoWay,
         {{"a", editedLater}}, {{"a", editedEarlier}}, Tree{{"a", base}}, {conflict("a", R, 12)}},
        {"equal times: the left copy wins, the right one is the target", SyncMode::twoWay,
         {{"a", file(3, t0)}}, {{"a", file(4, t0)}}, Tree{{"a", base}}, {conflict("a", R, 3, Change::Winning::sameTime)}},
        {"both within the tolerance of the baseline, apart from each other", SyncMode::twoWay,
         {{"a", file(10, t0 - 1.5)}}, {{"a", file(10, t0 + 1.5)}}, Tree{{"a", base}}, {conflict("a", L, 10)}},
        {"a path only in the baseline is no change", SyncMode::twoWay, {}, {}, Tree{{"gone", base}}, {}},
        {"kind clash changed on the right only: the right item replaces the left", SyncMode::twoWay,
         {{"a", base}}, {{"a", dir()}}, Tree{{"a", base}}, {remove("a", L), addDir("a", L)}},
        {"kind clash changed on the left only: the left item replaces the right", SyncMode::twoWay,
         {{"a", file(3)}}, {{"a", dir()}}, Tree{{"a", dir()}}, {removeDir("a", R), add("a", R, 3)}},
        {"kind clash with the right file unchanged: it goes", SyncMode::twoWay,
         {{"a", dir()}}, {{"a", base}}, Tree{{"a", base}}, {remove("a", R), addDir("a", R)}},
    });
}

// A folder and a file at one path, both news: neither may be lost. The folder
// stays (and its contents cross over) and the file is kept under its
// conflict name on its own side, whichever side holds which.
TEST(PlannerTwoWay, FolderAgainstFileWithNewsOnBothSidesKeepsTheFile)
{
    // A baseline file that one side has since turned into a folder.
    const FileEntry base = file(10, t0);
    // folderOverFile(path, side) names the side holding the file: the folder is made there and the
    // file is kept under its conflict name, and any contents of the folder follow as plain adds to
    // that side. In the last row the baseline lacks "a", so the right file is news as well.
    expectPlans({
        {"first run: a left folder meets a right file", SyncMode::twoWay,
         {{"a", dir()}, {"a/x", file(2)}}, {{"a", file(4)}}, std::nullopt,
         {folderOverFile("a", R), add("a/x", R, 2)}},
        {"first run: a left file meets a right folder", SyncMode::twoWay,
         {{"a", file(4)}}, {{"a", dir()}, {"a/x", file(2)}}, std::nullopt,
         {folderOverFile("a", L), add("a/x", L, 2)}},
        {"the left made a folder, the right edited the file", SyncMode::twoWay,
         {{"a", dir()}}, {{"a", file(12, t0 + 200)}}, Tree{{"a", base}}, {folderOverFile("a", R)}},
        {"the right made a folder, the left edited the file", SyncMode::twoWay,
         {{"a", file(12, t0 + 200)}}, {{"a", dir()}, {"a/y", file(1)}}, Tree{{"a", base}},
         {folderOverFile("a", L), add("a/y", L, 1)}},
        {"a file at a path the baseline lacks meets a new folder", SyncMode::twoWay,
         {{"a", dir()}}, {{"a", base}}, Tree{{"b", base}}, {folderOverFile("a", R)}},
    });
}

// A folder deleted on one side is removed whole only when nothing under it changed on the other
// side; otherwise it and every folder down to the changed item are made again.
TEST(PlannerTwoWay, FoldersStillHoldingNewsAreKept)
{
    const FileEntry base = file(10, t0);
    const FileEntry edited = file(11, t0 + 100);
    // The baseline holds D with two files and a subfolder S holding one file, so "news" can sit at
    // either depth.
    const Tree baseline{{"D", dir()}, {"D/x", base}, {"D/y", base}, {"D/S", dir()}, {"D/S/z", base}};
    // Only items with news cross back: in the second row D/y, D/S and D/S/z appear in no change at
    // all. The Dx row shows that "inside D" is decided by path component, not by a plain prefix.
    expectPlans({
        {"a folder deleted on the left without news is removed whole", SyncMode::twoWay,
         {}, baseline, baseline, {removeDir("D", R)}},
        {"deleted on the left, a file inside edited on the right: the folder is made again", SyncMode::twoWay,
         {}, {{"D", dir()}, {"D/x", edited}, {"D/y", base}, {"D/S", dir()}, {"D/S/z", base}}, baseline,
         {addDir("D", L), add("D/x", L, 11)}},
        {"news deep inside keeps every folder on its way", SyncMode::twoWay,
         {}, {{"D", dir()}, {"D/x", base}, {"D/y", base}, {"D/S", dir()}, {"D/S/z", base}, {"D/S/new", file(1)}}, baseline,
         {addDir("D", L), addDir("D/S", L), add("D/S/new", L, 1)}},
        {"deleted on the right, a file added inside on the left", SyncMode::twoWay,
         {{"D", dir()}, {"D/x", base}, {"D/y", base}, {"D/S", dir()}, {"D/S/z", base}, {"D/new", file(1)}}, {}, baseline,
         {addDir("D", R), add("D/new", R, 1)}},
        {"a news file beside the folder does not keep it", SyncMode::twoWay,
         {}, {{"D", dir()}, {"D/x", base}, {"D/y", base}, {"D/S", dir()}, {"D/S/z", base}, {"Dx", file(1)}}, baseline,
         {removeDir("D", R), add("Dx", L, 1)}},
    });
}

// Regression: when the folder that holds news is the losing half of a kind
// clash, copying the winning file over it would replace a folder full of news,
// and making the folder on the other side would meet the file still there.
// The folder wins instead: it is made in the file's place and the file, news
// itself, is kept under its conflict name.
TEST(PlannerTwoWay, FolderHoldingNewsWinsItsKindClash)
{
    // Baseline file time used for D/x; D itself was a folder at the baseline.
    const FileEntry base = file(10, t0);
    // In both rows one side replaced the folder by a newer file while the other added D/new inside
    // it. The folder wins the clash on the file's side, and D/new is copied there after it.
    expectPlans({
        {"the right replaced the folder by a file, the left added inside it", SyncMode::twoWay,
         {{"D", dir()}, {"D/x", base}, {"D/new", file(3)}}, {{"D", file(7, t0 + 100)}},
         Tree{{"D", dir()}, {"D/x", base}},
         {folderOverFile("D", R), add("D/new", R, 3)}},
        {"the left replaced the folder by a file, the right added inside it", SyncMode::twoWay,
         {{"D", file(7, t0 + 100)}}, {{"D", dir()}, {"D/x", base}, {"D/new", file(3)}},
         Tree{{"D", dir()}, {"D/x", base}},
         {folderOverFile("D", L), add("D/new", L, 3)}},
    });
}

namespace {

// Three folders of twelve 1,000-byte photos: 39 items, 36,000 bytes.
Tree nestedBackup(std::initializer_list<const char*> folders = {"2019", "2020", "2021"})
{
    // 3 folders × (1 folder entry + 12 photos) = 39 items, and 36 × 1,000 = 36,000 bytes.
    Tree tree;
    // Each name is copied into a std::string so the path can be built with operator+.
    for (const std::string folder : folders) {
        tree[folder] = dir();
        // Photos are named 0.jpg to 11.jpg inside each folder.
        for (int i = 0; i < 12; ++i) tree[folder + "/" + std::to_string(i) + ".jpg"] = file(1000);
    }
    return tree;
}

// `count` files of `size` bytes side by side, named after `prefix`.
Tree flatFolder(int count, std::int64_t size, const std::string& prefix = "f")
{
    // Paths have no folder, so every file is a top-level item: flatFolder(36, 1000) weighs the
    // same 36,000 bytes as nestedBackup() but has no folder entries.
    Tree tree;
    for (int i = 0; i < count; ++i) tree[prefix + std::to_string(i)] = file(size);
    return tree;
}

// Adds b's entries to a copy of a. The tests that call it join trees that share no paths.
Tree joined(Tree a, const Tree& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

}  // namespace

// A tidied plan lists a removed folder once; what it removes, and the guard
// against a folder that looks empty, count every item inside it. The same
// photos weigh the same flat or in folders.
TEST(PlannerRemovals, CountWhatRemovedFoldersHold)
{
    // lines is the number of remove changes in the tidied plan, removing counts every item and
    // byte under the removed folders, and many is the answer of the guard against large removals.
    struct Case {
        const char* name;
        SyncMode mode;
        Tree left, right;
        std::optional<Tree> baseline;
        std::size_t lines;
        RemovalTotals removing;
        bool many;
    };
    // Worked rows: keeping 2020 and 2021 removes only 2019, one line for 13 items and 12,000
    // bytes. Keeping only 2021 removes 26 of 39, which is many, while 39 of 79 is not more than
    // half. Twenty of twenty flat files is not many but 36 of 36 is, so the rows imply a floor on
    // the count besides the share.
    const Case cases[] = {
        {"an empty source against nested folders", SyncMode::mirror, {}, nestedBackup(), std::nullopt, 3, {39, 36'000}, true},
        {"an empty source against the photos, flat", SyncMode::mirror, {}, flatFolder(36, 1000), std::nullopt, 36, {36, 36'000}, true},
        {"twenty flat files are not many", SyncMode::mirror, {}, flatFolder(20, 10), std::nullopt, 20, {20, 200}, false},
        {"one folder of 13 is not many", SyncMode::mirror, nestedBackup({"2020", "2021"}), nestedBackup(), std::nullopt, 1,
         {13, 12'000}, false},
        {"two folders of 13, of 39, are many", SyncMode::mirror, nestedBackup({"2021"}), nestedBackup(), std::nullopt, 2,
         {26, 24'000}, true},
        {"39 of 79 is not more than half", SyncMode::mirror, flatFolder(40, 1, "kept"),
         joined(nestedBackup(), flatFolder(40, 1, "kept")), std::nullopt, 3, {39, 36'000}, false},
        {"a file inside a kept folder counts alone", SyncMode::mirror, {{"2019", dir()}}, {{"2019", dir()}, {"2019/a.jpg", file(7)}},
         std::nullopt, 1, {1, 7}, false},
        {"two-way: folders removed on the right go on the left", SyncMode::twoWay, nestedBackup(), {}, nestedBackup(), 3,
         {39, 36'000}, true},
        {"update removes nothing", SyncMode::update, {}, nestedBackup(), std::nullopt, 0, {0, 0}, false},
    };
    // Each case is planned with the default comparison.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncPlan plan = Planner::plan(c.mode, c.left, c.right, c.baseline);
        // Whole-tree totals are filled from the trees kept in the plan before removesMany is
        // asked, so the guard can weigh the removals against them, e.g. 39 of 79 items.
        plan.leftTotals = TreeTotals::of(plan.leftTree);
        plan.rightTotals = TreeTotals::of(plan.rightTree);
        // A removed folder is one remove line however much it holds, so the line count can be far
        // below the item count (3 against 39 in the first row).
        EXPECT_EQ(plan.count(Change::Kind::remove), c.lines);
        EXPECT_EQ(plan.removing.items, c.removing.items);
        EXPECT_EQ(plan.removing.bytes, c.removing.bytes);
        EXPECT_EQ(plan.removesMany(), c.many);
    }
}

// Where both file systems keep nanoseconds times are compared exactly: a
// same-size edit made within two seconds, or within a microsecond, is a
// change in every mode.
TEST(PlannerTimeTolerance, FineToleranceSeesSameSizeEdits)
{
    // Zero tolerance: any time difference at all is a change.
    constexpr TimeTolerance fine = TimeTolerance::zero();
    const FileEntry base = file(5, t0);
    const FileEntry soon = file(5, t0 + 0.5);
    // Built from the time point itself, so the nanosecond offset survives.
    const FileEntry nanosecondLater{5, base.modified + std::chrono::nanoseconds(1), false};
    const FileEntry halfMicrosecondLater{5, base.modified + std::chrono::nanoseconds(500), false};
    // Rows without the last field use the coarse default tolerance, under which the half-second
    // edit is invisible; a tolerance of 100 ns likewise hides a 1 ns difference, while zero
    // tolerance sees it in every mode.
    expectPlans({
        {"mirror", SyncMode::mirror, {{"f", soon}}, {{"f", base}}, std::nullopt, {update("f", R, 5)}, fine},
        {"mirror: within the coarse tolerance", SyncMode::mirror, {{"f", soon}}, {{"f", base}}, std::nullopt, {}},
        {"mirror: half a microsecond apart", SyncMode::mirror,
         {{"f", halfMicrosecondLater}}, {{"f", base}}, std::nullopt, {update("f", R, 5)}, fine},
        {"mirror: a nanosecond apart", SyncMode::mirror,
         {{"f", nanosecondLater}}, {{"f", base}}, std::nullopt, {update("f", R, 5)}, fine},
        {"mirror: the same nanosecond", SyncMode::mirror, {{"f", base}}, {{"f", base}}, std::nullopt, {}, fine},
        {"mirror: a nanosecond apart within NTFS's 100 ns", SyncMode::mirror,
         {{"f", nanosecondLater}}, {{"f", base}}, std::nullopt, {}, std::chrono::nanoseconds(100)},
        {"update: newer by a nanosecond", SyncMode::update,
         {{"f", nanosecondLater}}, {{"f", base}}, std::nullopt, {update("f", R, 5)}, fine},
        {"update: older by a nanosecond", SyncMode::update,
         {{"f", base}}, {{"f", nanosecondLater}}, std::nullopt, {}, fine},
        {"two-way: edited on the left a nanosecond after the baseline", SyncMode::twoWay,
         {{"f", nanosecondLater}}, {{"f", base}}, Tree{{"f", base}}, {update("f", R, 5)}, fine},
        {"update: newer by half a second", SyncMode::update, {{"f", soon}}, {{"f", base}}, std::nullopt, {update("f", R, 5)}, fine},
        {"update: older by half a second", SyncMode::update, {{"f", base}}, {{"f", soon}}, std::nullopt, {}, fine},
        {"two-way: edited on the left since the baseline", SyncMode::twoWay,
         {{"f", soon}}, {{"f", base}}, Tree{{"f", base}}, {update("f", R, 5)}, fine},
        {"two-way: edited on the right since the baseline", SyncMode::twoWay,
         {{"f", base}}, {{"f", soon}}, Tree{{"f", base}}, {update("f", L, 5)}, fine},
        {"two-way: deleted on the left, edited on the right: copied back", SyncMode::twoWay,
         {}, {{"f", soon}}, Tree{{"f", base}}, {add("f", L, 5)}, fine},
    });
}

// A mode change alone on the source: one-way plans an update of the bits
// alone, with nothing to copy; where content differs too, the copy carries
// the bits and no second change is planned. Two-way, and where a file
// system keeps no bits of its own, nothing is planned for the bits.
TEST(PlannerPermissions, ModeChangesAlone)
{
    // Takes the entry by value and returns the copy with its permission bits set.
    const auto withMode = [](FileEntry entry, std::uint16_t permissions) {
        entry.permissions = permissions;
        return entry;
    };
    // A bits-only change: an update of the right item that carries 0 bytes and is flagged
    // permissionsOnly.
    const auto bitsOnly = [](std::string path, bool isDirectory) {
        Change change{Change::Kind::update, std::move(path), R, isDirectory, 0};
        change.permissionsOnly = true;
        return change;
    };
    // Kept set-id bits are planned only when this flag is set. With it left off, a set-id bit on
    // the source alone is not planned, but other bits beside it still count, and a set-id bit on
    // the target only is still taken away.
    Comparison keeping;
    keeping.setIdBits = true;  // as root
    Comparison asUser;
    // With permissions off, bit differences are ignored altogether.
    Comparison notKeeping;
    notKeeping.permissions = false;
    struct Case {
        const char* name;
        SyncMode mode;
        Tree left;
        Tree right;
        std::vector<Change> expected;
        Comparison comparison;
    };
    // In the "content and bits" row the left file is larger and newer, so one content update of 6
    // bytes is planned and no separate bits-only change.
    const Case cases[] = {
        {"mirror: a file made private", SyncMode::mirror, {{"secret", withMode(file(5), 0600)}},
         {{"secret", withMode(file(5), 0644)}}, {bitsOnly("secret", false)}, keeping},
        {"mirror: a file opened to all", SyncMode::mirror, {{"f", withMode(file(5), 0644)}}, {{"f", withMode(file(5), 0600)}},
         {bitsOnly("f", false)}, keeping},
        {"mirror: a file made executable", SyncMode::mirror, {{"run.sh", withMode(file(5), 0755)}},
         {{"run.sh", withMode(file(5), 0644)}}, {bitsOnly("run.sh", false)}, keeping},
        {"mirror: a set-user-id bit", SyncMode::mirror, {{"tool", withMode(file(5), 04755)}},
         {{"tool", withMode(file(5), 0755)}}, {bitsOnly("tool", false)}, keeping},
        // Run as a user, another owner's set-id bits are never handed on:
        // planning them would plan them on every run.
        {"mirror as a user: set-id bits the copy cannot have", SyncMode::mirror,
         {{"tool", withMode(file(5), 04755)}, {"D", withMode(dir(), 02775)}},
         {{"tool", withMode(file(5), 0755)}, {"D", withMode(dir(), 0775)}}, {}, asUser},
        {"mirror as a user: other bits beside them still count", SyncMode::mirror, {{"tool", withMode(file(5), 04750)}},
         {{"tool", withMode(file(5), 0755)}}, {bitsOnly("tool", false)}, asUser},
        {"mirror as a user: a set-id bit the source lacks is taken away", SyncMode::mirror,
         {{"tool", withMode(file(5), 0755)}}, {{"tool", withMode(file(5), 04755)}}, {bitsOnly("tool", false)}, asUser},
        {"mirror: a folder made private", SyncMode::mirror, {{"D", withMode(dir(), 0700)}}, {{"D", withMode(dir(), 0755)}},
         {bitsOnly("D", true)}, keeping},
        {"mirror: a folder left at 0700 by a killed run", SyncMode::mirror,
         {{"D", withMode(dir(), 0755)}, {"D/a", withMode(file(1), 0644)}},
         {{"D", withMode(dir(), 0700)}, {"D/a", withMode(file(1), 0644)}}, {bitsOnly("D", true)}, keeping},
        {"mirror: the same bits", SyncMode::mirror, {{"f", withMode(file(5), 0640)}}, {{"f", withMode(file(5), 0640)}}, {},
         keeping},
        {"mirror: content and bits changed: the copy carries the bits", SyncMode::mirror,
         {{"f", withMode(file(6, t0 + 10), 0600)}}, {{"f", withMode(file(5), 0644)}}, {update("f", R, 6)}, keeping},
        {"update: a file made private", SyncMode::update, {{"secret", withMode(file(5), 0600)}},
         {{"secret", withMode(file(5), 0644)}}, {bitsOnly("secret", false)}, keeping},
        {"update: a folder made private", SyncMode::update, {{"D", withMode(dir(), 0700)}}, {{"D", withMode(dir(), 0755)}},
         {bitsOnly("D", true)}, keeping},
        {"update: the right copy is newer: left alone, bits too", SyncMode::update, {{"f", withMode(file(5), 0600)}},
         {{"f", withMode(file(6, t0 + 10), 0644)}}, {}, keeping},
        {"mirror: a file system that keeps no bits of its own", SyncMode::mirror, {{"f", withMode(file(5), 0600)}},
         {{"f", withMode(file(5), 0755)}}, {}, notKeeping},
        {"update: a file system that keeps no bits of its own", SyncMode::update, {{"D", withMode(dir(), 0700)}},
         {{"D", withMode(dir(), 0777)}}, {}, notKeeping},
        {"two-way carries content and times only", SyncMode::twoWay, {{"f", withMode(file(5), 0600)}},
         {{"f", withMode(file(5), 0644)}}, {}, keeping},
    };
    // Two-way rows get the left tree as baseline, so only the right differs from it and only in
    // its bits; the plan must still be empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Tree> baseline = c.mode == SyncMode::twoWay ? std::optional(c.left) : std::nullopt;
        const SyncPlan plan = Planner::plan(c.mode, c.left, c.right, baseline, c.comparison);
        EXPECT_EQ(plan.changes, c.expected);
        // Bits-only changes carry 0 bytes, so the plan's total is the single content update's
        // bytes (6) or 0.
        EXPECT_EQ(plan.totalBytes(), c.expected.empty() ? 0 : c.expected.front().bytes);
    }
}

// An older baseline keeps its times as seconds in a double, about a quarter
// of a microsecond off: an item is compared with its entry there within a
// microsecond, or every unchanged item would look changed. The two sides are
// still compared exactly.
TEST(PlannerTimeTolerance, OlderBaselineIsComparedWithinItsPrecision)
{
    // A time with nanosecond digits, which a seconds-in-a-double value cannot hold exactly.
    const FileEntry exact{5, fileTimeFromNanoseconds(1'700'000'000'123'456'789), false};
    // Round-trips the time through seconds as a double, as an older baseline would store it.
    const FileEntry stored{5, fileTimeFromSeconds(secondsOf(exact.modified)), false};
    // If the round trip were exact, the rows below could not tell the baseline's precision from
    // exact comparison, so the test stops here.
    ASSERT_NE(stored.modified, exact.modified) << "the double must lose the nanoseconds for this test to tell";
    const FileEntry edited{5, exact.modified + std::chrono::nanoseconds(1), false};
    // The sides are compared with zero tolerance, and each side is compared with the baseline
    // within one microsecond.
    Comparison older;
    older.timeTolerance = TimeTolerance::zero();
    older.baselinePrecision = std::chrono::microseconds(1);
    struct Case {
        const char* name;
        Tree left;
        Tree right;
        std::vector<Change> expected;
    };
    // Worked last row: the edited left is 1 ns after the right; both are within 1 µs of the stored
    // time, so neither counts as edited, yet they differ. The later left wins, and the right
    // becomes the target.
    const Case cases[] = {
        {"removed on the right: removed on the left", {{"f", exact}}, {}, {remove("f", L)}},
        {"removed on the left: removed on the right", {}, {{"f", exact}}, {remove("f", R)}},
        {"unchanged on both sides", {{"f", exact}}, {{"f", exact}}, {}},
        // Which side changed is below what the older baseline can tell:
        // both copies are kept.
        {"edited a nanosecond later on the left", {{"f", edited}}, {{"f", exact}}, {conflict("f", R, 5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row shares the baseline holding the rounded time.
        EXPECT_EQ(Planner::plan(SyncMode::twoWay, c.left, c.right, Tree{{"f", stored}}, older).changes, c.expected);
    }
}

// Tidied order is removals first, then folders to make, shallowest first, then files, shallowest
// first, with natural name order within each group.
TEST(PlannerTidy, OrdersRemovalsThenFoldersThenFiles)
{
    // New and New/Sub must be made before the files inside them, so folder creation precedes every
    // file copy.
    const Tree left{{"b.txt", file(1)}, {"New", dir()}, {"New/Sub", dir()}, {"New/Sub/c.txt", file(2)}, {"New/a.txt", file(3)}};
    // old/deep and Keep/gone.txt get no lines of their own: the removals of old and Keep cover
    // them.
    const Tree right{{"old", dir()}, {"old/deep", dir()}, {"z.txt", file(4)}, {"Keep", dir()}, {"Keep/gone.txt", file(5)}};
    const SyncPlan plan = Planner::plan(SyncMode::mirror, left, right);
    // b.txt (depth 1) precedes New/a.txt (depth 2), which precedes New/Sub/c.txt (depth 3),
    // whatever their names.
    EXPECT_EQ(plan.changes, (std::vector<Change>{
                                removeDir("Keep", R), removeDir("old", R), remove("z.txt", R),
                                addDir("New", R), addDir("New/Sub", R),
                                add("b.txt", R, 1), add("New/a.txt", R, 3), add("New/Sub/c.txt", R, 2)}));
}

TEST(PlannerTidy, FilesAtOneLevelFollowTheFileBrowserOrder)
{
    // Natural order compares the digit runs by value and ignores case, so 2 < 3 < 10 even though
    // "Img3" starts with a capital.
    const Tree left{{"img10.png", file(1)}, {"img2.png", file(1)}, {"Img3.png", file(1)}};
    const SyncPlan plan = Planner::plan(SyncMode::mirror, left, {});
    // Mirror onto an empty right plans only adds, so the paths give the file order directly.
    EXPECT_EQ(test::changePaths(plan), (std::vector<std::string>{"img2.png", "Img3.png", "img10.png"}));
}

// The tidying step ranks folders once and compares names within them; the
// result must be the order of comparing whole paths.
TEST(PlannerTidy, OrderIsThatOfWholePaths)
{
    // The seed is fixed and printed, so a failing run can be repeated.
    const unsigned seed = 7;
    std::printf("tidy order seed=%u\n", seed);
    std::mt19937 random(seed);
    // Names cover case, spaces, punctuation, leading zeros, numbers of different widths and two
    // multibyte names.
    const char* names[] = {"a", "A", "a b", "a-b", "a1", "a01", "a10", "a2", "b", "\xc3\xa9", "\xc3\x89", "z"};
    std::vector<Change> changes;
    std::set<std::string> seen;
    for (int index = 0; index < 3000; ++index) {
        // Each path has one to four components drawn from the names.
        std::string path = names[random() % 12];
        for (int depth = random() % 4; depth > 0; --depth) path += std::string("/") + names[random() % 12];
        const auto kind = random() % 2 ? Change::Kind::add : Change::Kind::update;
        // seen keeps only the first occurrence of each path, so no path appears twice; about one
        // change in three is marked as a folder.
        if (seen.insert(path).second) changes.push_back(Change{kind, path, Side::right, random() % 3 == 0, 0});
    }
    // The expected order ranks folders before files and shallower before deeper, then compares
    // whole paths with naturalLess. The stable sort leaves ties in input order.
    std::vector<Change> expected = changes;
    const auto rank = [](const Change& change) { return std::pair{change.isDirectory ? 1 : 2, paths::depth(change.path)}; };
    std::stable_sort(expected.begin(), expected.end(), [&](const Change& a, const Change& b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        return planning::naturalLess(a.path, b.path);
    });
    // Only adds and updates are generated, so the removal group stays empty and the whole result
    // must match this sort.
    EXPECT_EQ(planning::tidy(changes), expected);
}

namespace {

// Takes the vector by value and returns it sorted with naturalLess.
std::vector<std::string> naturallySorted(std::vector<std::string> paths)
{
    std::sort(paths.begin(), paths.end(), planning::naturalLess);
    return paths;
}

}  // namespace

TEST(PlannerNaturalOrder, Examples)
{
    // Each list is written in its expected order.
    const std::vector<std::vector<std::string>> orders = {
        {"img2.png", "Img3.png", "img10.png"},
        {"x", "x0", "x1", "x9", "x10", "x99", "x100"},
        {"a.txt", "B.txt", "c.txt"},
        {"A.txt", "a.txt"},                                     // equal but for case: a fixed byte order
        {"x07", "x7", "x8"},                                    // equal numbers: a fixed byte order
        {"file1b", "file01c", "file2a"},
        {"v9", "v99999999999999999999", "v100000000000000000000"},  // beyond 64 bits
        {"report 2.txt", "report10.txt"},                       // a space before a digit
        {"a/z", "a b/a", "a-b/a", "a1/a"},                      // contents follow their folder's order
        {"\xc3\x84rger", "\xc3\xa4rgerlich", "\xc3\x84rgern"},  // Ä and ä fold together
        {"ab", "\xff", "\xff\xfe"},                             // bytes that are not UTF-8 still sort
    };
    for (const auto& order : orders) {
        // The reversed list is the input, so a sort that did nothing would fail.
        std::vector<std::string> shuffled(order.rbegin(), order.rend());
        EXPECT_EQ(naturallySorted(shuffled), order);
    }
}

TEST(PlannerNaturalOrder, SameUnderTheCLocale)
{
    // The current locale name is copied into a string before the next setlocale call, which may
    // reuse the returned buffer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    const std::vector<std::string> order = naturallySorted({"img10.png", "Img3.png", "img2.png", "\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89" "2"});
    // The locale is restored before asserting, so a failed expectation cannot leave the C locale
    // in place for later tests.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(order, (std::vector<std::string>{"img2.png", "Img3.png", "img10.png", "\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89" "2"}));
}

namespace {

// A direct natural comparison of ASCII texts, written the plain way (walk
// both texts, compare digit runs by value), to check the sort keys against.
int referenceCompare(const std::string& a, const std::string& b)
{
    // Only ASCII digits start a number.
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // '/' ranks below every other character, so a folder's contents sort right after the folder
    // and before any sibling whose name extends it: "a/z" comes before "a b/a".
    const auto rank = [](char c) { return c == '/' ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t iEnd = i, jEnd = j;
            while (iEnd < a.size() && isDigit(a[iEnd])) ++iEnd;
            while (jEnd < b.size() && isDigit(b[jEnd])) ++jEnd;
            // Both digit runs are taken whole and then compared by value as text.
            std::string x = a.substr(i, iEnd - i), y = b.substr(j, jEnd - j);
            // Strips leading zeros; the min keeps an all-zero run from using npos, so "000"
            // becomes empty and equals "0".
            x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
            // With the zeros gone, a longer run is the larger number, which works past 64 bits
            // without parsing.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            // Same length: the text order of the digits is their numeric order.
            if (x != y) return x < y ? -1 : 1;
            // Equal values such as "07" and "7" move past both runs, leaving the tie to the final
            // byte comparison.
            i = iEnd, j = jEnd;
            continue;
        }
        // A digit run sorts as its first digit would against any other character.
        const char x = isDigit(a[i]) ? '0' : rank(a[i]);
        const char y = isDigit(b[j]) ? '0' : rank(b[j]);
        // Compared as unsigned bytes, so bytes above 127 rank above ASCII.
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
        ++i, ++j;
    }
    // One text is a prefix of the other in natural terms: the shorter sorts first.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    // Naturally equal texts fall back to byte order, so only identical texts compare equal: "x07"
    // < "x7" because '0' < '7'.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

TEST(PlannerNaturalOrder, AgreesWithADirectComparisonOnRandomTexts)
{
    // Fixed and printed so a failing run can be repeated.
    const unsigned seed = 20240611;
    std::printf("natural order seed=%u\n", seed);
    std::mt19937 random(seed);
    // The alphabet mixes case, the folder separator, punctuation that sorts near it, and digits,
    // so digit runs and '/' often meet.
    const std::string alphabet = "aAbB/ .-_0123456789z";
    const auto randomText = [&] {
        // Lengths run from 0 to 7, so empty texts are compared too.
        std::string text(random() % 8, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string a = randomText(), b = randomText();
        // naturalLess must agree with the reference comparator on every pair, and the message
        // shows both texts when it does not.
        EXPECT_EQ(planning::naturalLess(a, b), referenceCompare(a, b) < 0) << '"' << a << "\" vs \"" << b << '"';
    }
}
