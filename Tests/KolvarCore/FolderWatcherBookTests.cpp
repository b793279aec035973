/*
 * Tests WatchBook, which keeps a tree of inotify watch descriptors for each owner, with
 * descriptors 2 and 3 placed for both owners so that they are shared. Each case builds a fresh
 * sample book, feeds it events through handle, then calls settleMoves once. It then folds the
 * Effects into what each owner is told: changed folders, lost owners, roots gone, folders to start
 * watching, descriptors to give back, and whether a rescan is needed. The second test checks that
 * removeOwner gives back only the descriptors that no remaining owner still holds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <vector>

#include "FolderWatcher/WatchBook.h"

using namespace kolvar;

namespace {

constexpr WatchBook::Owner outer = 1;  // watches /r
constexpr WatchBook::Owner inner = 2;  // watches /r/a, a folder /r holds too

// Computes where the last path part starts: 0 for a root, so the whole path is its name; else just
// past the last slash, so "/r/a/b" gives 5 and the name "b". The effects of placing are dropped
// here.
bool put(WatchBook& book, WatchBook::Owner owner, int wd, int parent, const std::string& path)
{
    WatchBook::Effects ignored;
    const std::size_t nameStart = parent == WatchTree::none ? 0 : path.rfind('/') + 1;
    return book.place({owner, parent, path, nameStart}, wd, ignored);
}

// /r (1) with a (2), a/b (3) and x (4), as `outer` sees it; `inner` has
// /r/a (2) and its b (3).
WatchBook sampleBook()
{
    // The outer owner's tree is built top-down before the inner owner is added, since each place
    // names a parent descriptor already present.
    WatchBook book;
    book.addOwner(outer);
    put(book, outer, 1, WatchTree::none, "/r");
    put(book, outer, 2, 1, "/r/a");
    put(book, outer, 3, 2, "/r/a/b");
    put(book, outer, 4, 1, "/r/x");
    book.addOwner(inner);
    put(book, inner, 2, WatchTree::none, "/r/a");
    put(book, inner, 3, 2, "/r/a/b");
    return book;
}

// Only descriptors 1 to 9 are probed, which covers the 1 to 4 the sample uses; sorting makes the
// result independent of probe order.
std::vector<std::string> pathsOf(const WatchBook& book, WatchBook::Owner owner)
{
    std::vector<std::string> paths;
    for (int wd = 1; wd < 10; ++wd) {
        if (auto path = book.path(owner, wd)) paths.push_back(*path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The fields go in the order descriptor, mask, cookie, name; a matching cookie (7 in one case)
// pairs IN_MOVED_FROM with IN_MOVED_TO.
WatchEvent event(int wd, std::uint32_t mask, const char* name = "", std::uint32_t cookie = 0) { return {wd, mask, cookie, name}; }

}  // namespace

TEST(FolderWatcherBook, EventsKeepEachOwnersFoldersAndWatchesRight)
{
    struct Case {
        const char* what;
        std::vector<WatchEvent> events;
        std::vector<std::string> outerPaths;
        // Owners told anything at all: those in lost, in changed, or with a root gone.
        std::set<WatchBook::Owner> changed;
        // What `outer` is told changed: folders relative to /r, "/**" after
        // one whose whole tree is new; "?" when it cannot be told.
        std::set<std::string> outerFolders;
        std::vector<std::string> toWatch;
        std::vector<int> toRemove;
        bool rescan = false;
        // Each case that loses a root expects its owner together with 0.
        std::vector<std::pair<WatchBook::Owner, std::size_t>> rootsGone = {};
    };
    const std::vector<std::string> unchanged = {"/r", "/r/a", "/r/a/b", "/r/x"};
    const Case cases[] = {
        {"a file written deep below", {event(3, IN_CLOSE_WRITE, "f")}, unchanged, {outer, inner}, {"a/b"}, {}, {}},
        {"a folder made", {event(1, IN_CREATE | IN_ISDIR, "new")}, unchanged, {outer}, {"", "new/**"}, {"/r/new"}, {}},
        {"a file made is no folder to watch", {event(1, IN_CREATE, "new")}, unchanged, {outer}, {""}, {}, {}},
        {"a folder moved within follows its new place",
         {event(1, IN_MOVED_FROM | IN_ISDIR, "a", 7), event(4, IN_MOVED_TO | IN_ISDIR, "a2", 7)},
         {"/r", "/r/x", "/r/x/a2", "/r/x/a2/b"},
         {outer},
         {"", "x", "x/a2/**"},
         {},
         {}},
        {"a folder moved out stops being watched", {event(1, IN_MOVED_FROM | IN_ISDIR, "x", 9)}, {"/r", "/r/a", "/r/a/b"}, {outer}, {""}, {}, {4}},
        {"a folder moved out keeps its watches while another owner holds them",
         {event(1, IN_MOVED_FROM | IN_ISDIR, "a", 9)},
         {"/r", "/r/x"},
         {outer},
         {""},
         {},
         {}},
        {"a folder moved in from elsewhere is watched anew", {event(4, IN_MOVED_TO | IN_ISDIR, "in", 5)}, unchanged, {outer}, {"x", "x/in/**"}, {"/r/x/in"}, {}},
        {"a folder moved out says nothing of itself",
         {event(1, IN_MOVED_FROM | IN_ISDIR, "x", 9), event(4, IN_MOVE_SELF)},
         {"/r", "/r/a", "/r/a/b"},
         {outer},
         {""},
         {},
         {4}},
        {"a change in a folder cut loose by half a rename cannot be placed",
         {event(1, IN_MOVED_FROM | IN_ISDIR, "x", 9), event(4, IN_CLOSE_WRITE, "f")},
         {"/r", "/r/a", "/r/a/b"},
         {outer},
         {"", "?"},
         {},
         {4}},
        {"a deleted folder is given back by the system, not by us; it was another owner's root",
         {event(2, IN_DELETE_SELF), event(2, IN_IGNORED)},
         {"/r", "/r/x"},
         {inner},
         {},
         {},
         {3},
         false,
         {{inner, 0}}},
        {"a root moved away stops being watched at once",
         {event(1, IN_MOVE_SELF)},
         {},
         {outer},
         {},
         {},
         {1, 4},
         false,
         {{outer, 0}}},
        {"lost events touch every owner", {event(-1, IN_Q_OVERFLOW)}, unchanged, {outer, inner}, {"?"}, {}, {}, true},
        {"an event for a watch no one holds", {event(42, IN_CREATE | IN_ISDIR, "new")}, unchanged, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // A fresh book for each case keeps one case's moves and removals from leaking into the
        // next.
        WatchBook book = sampleBook();
        WatchBook::Effects effects;
        for (const WatchEvent& e : c.events) book.handle(e, effects);
        // Runs after every case's events, including cases with an unpaired IN_MOVED_FROM (cookie
        // 9). For those, the expectations show the folder as gone and watch 4 given back.
        book.settleMoves(effects);
        std::vector<std::string> toWatch;
        for (const auto& folder : effects.toWatch) toWatch.push_back(folder.path);
        // Only the set of descriptors to give back matters, not their order.
        std::sort(effects.toRemove.begin(), effects.toRemove.end());
        EXPECT_EQ(pathsOf(book, outer), c.outerPaths) << c.what;
        std::set<WatchBook::Owner> changed(effects.lost.begin(), effects.lost.end());
        std::set<std::string> outerFolders;
        for (const auto& change : effects.changed) {
            changed.insert(change.owner);
            if (change.owner == outer) outerFolders.insert(change.path + (change.wholeTree ? "/**" : ""));
        }
        for (const auto& [owner, root] : effects.rootsGone) changed.insert(owner);
        // Lost events leave outer unable to say which folder changed, which the expectations write
        // as "?".
        if (std::count(effects.lost.begin(), effects.lost.end(), outer)) outerFolders.insert("?");
        EXPECT_EQ(changed, c.changed) << c.what;
        EXPECT_EQ(outerFolders, c.outerFolders) << c.what;
        EXPECT_EQ(effects.rootsGone, c.rootsGone) << c.what;
        EXPECT_EQ(toWatch, c.toWatch) << c.what;
        EXPECT_EQ(effects.toRemove, c.toRemove) << c.what;
        EXPECT_EQ(effects.rescan, c.rescan) << c.what;
    }
}

TEST(FolderWatcherBook, OwnersGiveBackOnlyTheWatchesNoOneElseHolds)
{
    WatchBook book = sampleBook();
    WatchBook::Effects effects;
    // Reached again below itself (a bind mount): refused, and kept, since
    // it is watched.
    EXPECT_FALSE(book.place({outer, 3, "/r/a/b/loop", 9}, 2, effects));
    EXPECT_TRUE(effects.toRemove.empty());

    // Descriptors 1 and 4 belong to outer alone; 2 and 3 stay because inner still holds them,
    // leaving 2 watches.
    book.removeOwner(outer, effects);
    std::sort(effects.toRemove.begin(), effects.toRemove.end());
    EXPECT_EQ(effects.toRemove, (std::vector<int>{1, 4}));
    EXPECT_EQ(book.watchCount(), 2u);

    // The same effects are reused, so toRemove gathers 1 and 4 from before and then 2 and 3, four
    // in all.
    book.removeOwner(inner, effects);
    EXPECT_EQ(book.watchCount(), 0u);
    EXPECT_EQ(effects.toRemove.size(), 4u);
}
