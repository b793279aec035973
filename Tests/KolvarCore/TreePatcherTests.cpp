/*
 * Checks TreePatcher, which brings a held scan of a folder up to date from a list of changed
 * folders instead of scanning the whole root again. Each case builds a HeldSide from a full
 * Scanner scan, changes the disk, then calls patch with the folders a watcher would report. The
 * patched side is compared field by field with a fresh scan. The Touched map collects, for each
 * path a patch changed, its entry from before the first patch that touched it. patch returns false
 * when it cannot keep the side exact, and throws SyncError when the root is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "Models/SyncError.h"
#include "Scanner/TreePatcher.h"
#include "Support/TempFolder.h"

using namespace kolvar;
using kolvar::test::TempFolder;

namespace {

// A scan of `root` held as a patch keeps it.
HeldSide heldScan(const Scanner& scanner, const std::string& root)
{
    HeldSide held;
    ScanResult scanned = scanner.scan(root, {}, 1);
    held.tree = std::move(scanned.tree);
    held.skipped = std::move(scanned.skipped);
    // Totals are computed from the tree rather than taken from the scan, so patched and fresh
    // sides are totalled the same way; children is left as default here.
    held.totals = TreeTotals::of(held.tree);
    return held;
}

// Sorted, so the comparison does not depend on the order in which a scan or a patch reports
// skipped items.
std::vector<std::string> skippedPaths(const std::vector<SkippedItem>& items)
{
    std::vector<std::string> paths;
    for (const SkippedItem& item : items) paths.push_back(item.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The counts of what each folder holds, as a fresh count makes them.
FolderCounts recounted(const Tree& tree)
{
    // Works on a copy so the caller's tree is untouched; countChildren fills fresh.children from
    // fresh.tree alone.
    HeldSide fresh;
    fresh.tree = tree;
    TreePatcher::countChildren(fresh);
    return fresh.children;
}

// A fixed start: three levels under Docs, two year folders under Photos and a link beside
// Docs/a.txt. Every file has the same modification time, so scans of an unchanged disk agree.
void fillStart(const TempFolder& folder)
{
    folder.write("top.txt", "top", 1'600'000'000);
    folder.write("Docs/a.txt", "alpha", 1'600'000'000);
    folder.write("Docs/b.txt", "beta", 1'600'000'000);
    folder.write("Docs/Old/deep/c.txt", "gamma", 1'600'000'000);
    folder.write("Photos/2020/p1.jpg", "p1", 1'600'000'000);
    folder.write("Photos/2020/p2.jpg", "p2", 1'600'000'000);
    folder.write("Photos/2021/p3.jpg", "p3", 1'600'000'000);
    folder.link("Docs/link", "a.txt");
}

}  // namespace

// After each change on disk, a patch from the folders a watcher would name
// leaves the held side exactly as a fresh scan finds it: entries, links
// passed over, totals and counts of what each folder holds.
TEST(TreePatcher, PatchedSideEqualsAFreshScan)
{
    // folders is what patch is handed; the second field, set in the rename and whole-tree cases,
    // asks for the folder to be looked at with all it holds. touched lists the keys expected in
    // Touched, compared sorted.
    struct Case {
        const char* name;
        std::function<void(const TempFolder&)> change;
        std::vector<ChangedFolder> folders;
        std::vector<std::string> touched;
    };
    namespace fs = std::filesystem;
    const Case cases[] = {
        {"file added", [](const TempFolder& f) { f.write("Docs/new.txt", "new"); }, {{"Docs"}}, {"Docs/new.txt"}},
        {"file edited", [](const TempFolder& f) { f.write("Docs/a.txt", "alpha, longer"); }, {{"Docs"}}, {"Docs/a.txt"}},
        {"file removed", [](const TempFolder& f) { fs::remove(f / "Docs/b.txt"); }, {{"Docs"}}, {"Docs/b.txt"}},
        {"folder removed with all it holds", [](const TempFolder& f) { fs::remove_all(f / "Docs/Old"); }, {{"Docs"}},
         {"Docs/Old", "Docs/Old/deep", "Docs/Old/deep/c.txt"}},
        {"folder renamed",
         [](const TempFolder& f) { fs::rename(f / "Photos/2020", f / "Photos/Summer"); },
         {{"Photos"}, {"Photos/Summer", true}},
         {"Photos/2020", "Photos/2020/p1.jpg", "Photos/2020/p2.jpg", "Photos/Summer", "Photos/Summer/p1.jpg",
          "Photos/Summer/p2.jpg"}},
        {"new nested folders named by their top alone",
         [](const TempFolder& f) { f.write("New/a/b/c.txt", "c"); },
         {{""}},
         {"New", "New/a", "New/a/b", "New/a/b/c.txt"}},
        {"file turned folder, folder turned file",
         [](const TempFolder& f) {
             // top.txt turns from a file into a folder of the same name, so one path must lose a
             // file entry and gain a folder with contents.
             fs::remove(f / "top.txt");
             f.write("top.txt/inside.txt", "in");
             // The reverse change: the folder and its file p3.jpg give way to a file, so the
             // former child must vanish too.
             fs::remove_all(f / "Photos/2021");
             f.write("Photos/2021", "now a file");
         },
         {{""}, {"Photos"}},
         {"top.txt", "top.txt/inside.txt", "Photos/2021", "Photos/2021/p3.jpg"}},
        {"link put in place of a file, and a link gone",
         [](const TempFolder& f) {
             // a.txt becomes a link to b.txt: its entry leaves the tree and joins the links passed
             // over, and only a.txt counts as touched.
             fs::remove(f / "Docs/a.txt");
             f.link("Docs/a.txt", "b.txt");
             // Removing the old link touches nothing, since links are never held in the tree.
             fs::remove(f / "Docs/link");
         },
         {{"Docs"}},
         {"Docs/a.txt"}},
        {"excluded items change nothing",
         [](const TempFolder& f) {
             // Both fall under the scanner's exclusions, so patching Docs and even a folder inside
             // Cache must add and touch nothing.
             f.write("Docs/x.tmp", "t");
             f.write("Cache/deep/y.txt", "y");
         },
         {{"Docs"}, {"Cache/deep"}},
         {}},
        {"a named folder that is gone is looked for in its parent",
         [](const TempFolder& f) { fs::remove_all(f / "Photos/2021"); },
         {{"Photos/2021"}},
         {"Photos/2021", "Photos/2021/p3.jpg"}},
        {"a whole tree looked at again",
         [](const TempFolder& f) {
             // Both changes sit two levels below Docs; only the flag set on Docs lets the patch
             // reach them.
             f.write("Docs/Old/deep/c.txt", "gamma changed");
             f.write("Docs/Old/deep/d.txt", "delta");
         },
         {{"Docs", true}},
         {"Docs/Old/deep/c.txt", "Docs/Old/deep/d.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        fillStart(folder);
        // Cache exists before the first scan so the exclusion applies from the start.
        folder.makeFolder("Cache");
        // One scanner with these exclusions drives the first scan, the patch and the reference
        // scan alike.
        const Scanner scanner({"*.tmp", "Cache"});
        HeldSide held = heldScan(scanner, folder.path());
        c.change(folder);

        TreePatcher::Touched touched;
        ASSERT_TRUE(TreePatcher(scanner).patch(folder.path(), Side::left, c.folders, held, touched));

        // The reference: a full scan of the changed disk.
        const HeldSide scanned = heldScan(scanner, folder.path());
        EXPECT_EQ(held.tree, scanned.tree);
        EXPECT_EQ(skippedPaths(held.skipped), skippedPaths(scanned.skipped));
        EXPECT_EQ(held.totals, scanned.totals);
        // The patch must keep per-folder counts in step with the tree; recounting the patched tree
        // from scratch gives what they should be.
        EXPECT_EQ(held.children, recounted(held.tree));
        std::vector<std::string> touchedPaths;
        // Only the keys of Touched are checked here; their values are checked in the next test.
        for (const auto& item : touched) touchedPaths.push_back(item.first);
        std::sort(touchedPaths.begin(), touchedPaths.end());
        std::vector<std::string> expected = c.touched;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(touchedPaths, expected);
    }
}

TEST(TreePatcher, KeepsTheFirstEntryOfAPathTouchedTwice)
{
    TempFolder folder;
    folder.write("a.txt", "one", 1'600'000'000);
    const Scanner scanner;
    HeldSide held = heldScan(scanner, folder.path());
    // Copied before patching, since held.tree changes in place.
    const FileEntry first = held.tree.at("a.txt");
    TreePatcher::Touched touched;
    folder.write("a.txt", "two!", 1'600'000'100);
    ASSERT_TRUE(TreePatcher(scanner).patch(folder.path(), Side::left, {{""}}, held, touched));
    folder.write("a.txt", "three", 1'600'000'200);
    ASSERT_TRUE(TreePatcher(scanner).patch(folder.path(), Side::left, {{""}}, held, touched));
    EXPECT_EQ(touched.at("a.txt"), first);
    // "three" is five bytes, so the tree follows the latest write while Touched still holds the
    // first entry.
    EXPECT_EQ(held.tree.at("a.txt").size, 5);
}

// What a scan would report as unlisted cannot be held: the patch says so, and
// a missing root fails as a scan does.
TEST(TreePatcher, LeavesToAScanWhatItCannotKeep)
{
    TempFolder folder;
    folder.write("Docs/a.txt", "a");
    const Scanner scanner;
    HeldSide held = heldScan(scanner, folder.path());
    folder.write("Locked/secret.txt", "s");
    // Mode 0 makes Locked unreadable, so a scan would list it as skipped; the patch answers false
    // rather than holding it.
    ASSERT_EQ(chmod((folder / "Locked").c_str(), 0), 0);
    TreePatcher::Touched touched;
    // Root ignores permission bits, so the check runs only for other users.
    if (geteuid() != 0) { EXPECT_FALSE(TreePatcher(scanner).patch(folder.path(), Side::left, {{""}}, held, touched)); }
    // Rights are restored so the folder can be deleted later.
    chmod((folder / "Locked").c_str(), 0755);

    // With the root gone, patch throws SyncError as a scan does; the folder is created again so it
    // exists when the test ends.
    std::filesystem::remove_all(folder.path());
    EXPECT_THROW(TreePatcher(scanner).patch(folder.path(), Side::left, {{"Docs"}}, held, touched), SyncError);
    std::filesystem::create_directory(folder.path());
}
