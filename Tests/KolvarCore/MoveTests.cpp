#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Planner/MoveFinder.h"
#include "Executor/SyncEngine.h"
#include "Planner/Planner.h"
#include "Support/PlanBuilders.h"
#include "Support/TempFolder.h"

using namespace kolvar;

namespace {

using test::t0, test::file, test::dir;

// "right:Old->New" for each move found in the plan of the two trees.
std::vector<std::string> movesOf(SyncMode mode, const Tree& left, const Tree& right, const std::optional<Tree>& baseline = {})
{
    std::vector<std::string> found;
    for (const PlannedMove& move : findMoves(Planner::plan(mode, left, right, baseline)))
        found.push_back(std::string(toText(move.side)) + ":" + move.from + "->" + move.to);
    return found;
}

struct MoveCase {
    const char* name;
    SyncMode mode;
    Tree left;
    Tree right;
    std::optional<Tree> baseline;
    std::vector<std::string> expected;
};

}  // namespace

TEST(MoveFinder, TakesOnlyMovesWhoseIdentityIsCertain)
{
    const Tree album{{"A", dir()}, {"A/x.jpg", file(10, t0 + 0.5)}, {"A/Raw", dir()}, {"A/Raw/x.cr2", file(30, t0 + 0.25)}};
    const auto moved = [](const Tree& tree, const std::string& from, const std::string& to) {
        Tree result;
        for (const auto& [path, entry] : tree) result.emplace(path.starts_with(from) ? to + path.substr(from.size()) : path, entry);
        return result;
    };
    Tree edited = moved(album, "A", "B");
    edited["B/x.jpg"] = file(11, t0 + 0.5);
    Tree twoCopies = moved(album, "A", "B");
    twoCopies.merge(moved(album, "A", "C"));
    Tree twoAlike = album;
    twoAlike.merge(moved(album, "A", "Z"));
    const Tree wholeSeconds{{"A", dir()}, {"A/x.jpg", file(10, t0)}};

    const std::vector<MoveCase> cases{
        {"a renamed folder", SyncMode::mirror, moved(album, "A", "Photos/2019"), album, {}, {"right:A->Photos/2019"}},
        {"a file moved into a new folder", SyncMode::mirror, {{"D", dir()}, {"D/p.txt", file(5, t0 + 0.5)}},
         {{"p.txt", file(5, t0 + 0.5)}}, {}, {"right:p.txt->D/p.txt"}},
        {"a folder renamed on the right, two-way", SyncMode::twoWay, album, moved(album, "A", "B"), album, {"left:A->B"}},
        {"one file of the folder edited as well", SyncMode::mirror, edited, album, {}, {}},
        {"whole-second times, as on a coarse file system", SyncMode::mirror, moved(wholeSeconds, "A", "B"), wholeSeconds, {}, {}},
        {"times within the tolerance but not equal", SyncMode::mirror, {{"q.txt", file(5, t0 + 1.5)}}, {{"p.txt", file(5, t0 + 0.5)}}, {}, {}},
        {"two added folders alike", SyncMode::mirror, twoCopies, album, {}, {}},
        {"two removed folders alike", SyncMode::mirror, moved(album, "A", "B"), twoAlike, {}, {}},
        {"two removed files alike", SyncMode::mirror, {{"c", file(5, t0 + 0.5)}}, {{"a", file(5, t0 + 0.5)}, {"b", file(5, t0 + 0.5)}}, {}, {}},
        {"update mode removes nothing", SyncMode::update, moved(album, "A", "B"), album, {}, {}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(movesOf(c.mode, c.left, c.right, c.baseline), c.expected);
    }
}

TEST(MoveFinder, FolderThatCouldNotBeListedIsNeverMoved)
{
    const Tree before{{"A", dir()}, {"A/Sub", dir()}, {"A/x", file(3, t0 + 0.5)}};
    const Tree after{{"B", dir()}, {"B/Sub", dir()}, {"B/x", file(3, t0 + 0.5)}};
    SyncPlan plan = Planner::plan(SyncMode::mirror, after, before, std::nullopt);
    ASSERT_EQ(findMoves(plan).size(), 1u);
    plan.unlisted.push_back({Side::left, "B/Sub", "Permission denied"});
    EXPECT_TRUE(findMoves(plan).empty());
}

namespace {

ino_t inodeOf(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::size_t itemsIn(const std::string& folder)
{
    if (!std::filesystem::exists(folder)) return 0;
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

struct MovePair {
    test::TempFolder left;
    test::TempFolder right;
    test::TempFolder support;
    std::string trash = test::dataHome() + "/Trash/files";

    SyncEngine engine(SyncMode mode) const
    {
        return SyncEngine(left.path(), right.path(), mode, Scanner::defaultExcludes(), true, support / "baseline.json");
    }
    SyncOutcome sync(SyncMode mode) const
    {
        SyncEngine e = engine(mode);
        return e.run(e.preview());
    }

    // An album of three files (times with fractions unless `wholeSeconds`)
    // on both sides, synced once.
    void makeAlbum(SyncMode mode, bool wholeSeconds = false)
    {
        const double fraction = wholeSeconds ? 0 : 0.5;
        left.write("Photos/2019/a.jpg", "aaaa", t0 + fraction);
        left.write("Photos/2019/b.jpg", "bbbbbb", t0 + 1 + fraction);
        left.write("Photos/2019/Raw/c.cr2", "cccccccc", t0 + 2 + fraction);
        left.write("Photos/2019/.kolvar-stale", "left behind by a killed run");  // excluded, so it does not count
        sync(mode);
    }
    void renameOnLeft(const std::string& from, const std::string& to) const
    {
        std::filesystem::create_directories(std::filesystem::path(left / to).parent_path());
        std::filesystem::rename(left / from, left / to);
    }
};

}  // namespace

TEST(Moves, RenamedFolderIsRenamedOnTheOtherSide)
{
    for (SyncMode mode : {SyncMode::mirror, SyncMode::twoWay}) {
        SCOPED_TRACE(toText(mode));
        MovePair pair;
        pair.makeAlbum(mode);
        const ino_t copied = inodeOf(pair.right / "Photos/2019/Raw/c.cr2");
        const std::size_t trashed = itemsIn(pair.trash);
        pair.renameOnLeft("Photos/2019", "Archive/Photos 2019");

        SyncEngine engine = pair.engine(mode);
        const SyncPlan plan = engine.preview();
        const SyncOutcome outcome = engine.run(plan);

        // The plan and its counts are what they would be for a copy.
        EXPECT_EQ(outcome.removed, static_cast<int>(plan.count(Change::Kind::remove)));
        EXPECT_EQ(outcome.added, static_cast<int>(plan.count(Change::Kind::add)));
        EXPECT_EQ(outcome.bytes, plan.totalBytes());
        EXPECT_TRUE(outcome.failures.empty());
        EXPECT_EQ(inodeOf(pair.right / "Archive/Photos 2019/Raw/c.cr2"), copied);
        EXPECT_EQ(pair.right.read("Archive/Photos 2019/b.jpg"), "bbbbbb");
        EXPECT_FALSE(pair.right.exists("Photos/2019"));
        EXPECT_EQ(itemsIn(pair.trash), trashed);
        EXPECT_TRUE(pair.engine(mode).preview().isEmpty());
    }
}

TEST(Moves, UncertainIdentityIsCopied)
{
    // Whole-second times could come from a coarse file system.
    MovePair pair;
    pair.makeAlbum(SyncMode::mirror, /*wholeSeconds=*/true);
    const ino_t copied = inodeOf(pair.right / "Photos/2019/a.jpg");
    pair.renameOnLeft("Photos/2019", "Photos/2019 trip");
    pair.sync(SyncMode::mirror);
    EXPECT_NE(inodeOf(pair.right / "Photos/2019 trip/a.jpg"), copied);
    EXPECT_EQ(pair.right.read("Photos/2019 trip/a.jpg"), "aaaa");
    EXPECT_FALSE(pair.right.exists("Photos/2019"));
}

TEST(Moves, RenameThatMeetsAChangedItemGivesWayToTheCopy)
{
    struct Case {
        const char* name;
        // Runs between the preview and the run.
        std::function<void(MovePair&)> meanwhile;
        const char* expectedAtNewPath;  // a.jpg on the right afterwards
    };
    const std::vector<Case> cases{
        // The old copy on the right would carry the wrong version across.
        {"the right's old file edited", [](MovePair& p) { p.right.write("Photos/2019/a.jpg", "edited", t0 + 0.5); }, "aaaa"},
        // The add copies what the left holds now, and so must the move.
        {"the left's new file edited", [](MovePair& p) { p.left.write("Trip/a.jpg", "newer", t0 + 9.5); }, "newer"},
        {"a file appeared inside the old folder", [](MovePair& p) { p.right.write("Photos/2019/new.txt", "x"); }, "aaaa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovePair pair;
        pair.makeAlbum(SyncMode::mirror);
        const ino_t copied = inodeOf(pair.right / "Photos/2019/a.jpg");
        pair.renameOnLeft("Photos/2019", "Trip");
        SyncEngine engine = pair.engine(SyncMode::mirror);
        const SyncPlan plan = engine.preview();
        c.meanwhile(pair);
        const SyncOutcome outcome = engine.run(plan);
        EXPECT_TRUE(outcome.failures.empty());
        EXPECT_EQ(pair.right.read("Trip/a.jpg"), c.expectedAtNewPath);
        EXPECT_NE(inodeOf(pair.right / "Trip/a.jpg"), copied);
        // An old folder that changed on the right since the preview is left
        // there, reported, rather than removed with the change in it.
        const bool changedOnRight = c.expectedAtNewPath == std::string("aaaa");
        EXPECT_EQ(pair.right.exists("Photos/2019"), changedOnRight);
        EXPECT_EQ(outcome.skipped.size(), changedOnRight ? 1u : 0u);
    }
}

TEST(Moves, ItemAtTheNewPathIsNeverReplaced)
{
    MovePair pair;
    pair.makeAlbum(SyncMode::mirror);
    pair.renameOnLeft("Photos/2019", "Trip");
    SyncEngine engine = pair.engine(SyncMode::mirror);
    const SyncPlan plan = engine.preview();
    pair.right.write("Trip", "saved meanwhile");
    const SyncOutcome outcome = engine.run(plan);
    EXPECT_EQ(pair.right.read("Trip"), "saved meanwhile");
    EXPECT_FALSE(outcome.failures.empty());
}

TEST(Moves, MovedFolderThatArrivesInsideAnotherMovedFolder)
{
    // Other/ went to Archive/Sub/, whose copy Old/ held already: the rename
    // of Old/ brings everything, and Other/ is then removed as planned.
    MovePair pair;
    pair.right.write("Old/a.jpg", "aaaa", t0 + 0.5);
    pair.right.write("Old/Sub/b.jpg", "bb", t0 + 0.25);
    pair.right.write("Other/b.jpg", "bb", t0 + 0.25);
    pair.left.write("Archive/a.jpg", "aaaa", t0 + 0.5);
    pair.left.write("Archive/Sub/b.jpg", "bb", t0 + 0.25);
    const SyncOutcome outcome = pair.sync(SyncMode::mirror);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(pair.right.listing(), pair.left.listing());
}

// Two files written within one tick of the clock share their time to the
// nanosecond: with equal sizes they look alike in every value a scan keeps.
// A removed one and an added one are then no move: the added content
// arrives, not the removed one under the new name.
TEST(Moves, ItemsAlikeButForTheirBytesAreCopied)
{
    const timespec tick{1'700'000'000, 123'456'789};
    const auto setTick = [&](const std::string& path) {
        const timespec times[2] = {tick, tick};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    };
    struct Case {
        const char* name;
        // On the right (the removed items) and on the left (the added ones),
        // each file with its content.
        std::vector<std::pair<std::string, std::string>> right;
        std::vector<std::pair<std::string, std::string>> left;
    };
    const std::vector<Case> cases{
        {"a file", {{"old.txt", "AAAA"}}, {{"new.txt", "BBBB"}}},
        {"one file of a folder", {{"A/x.txt", "1111"}, {"A/Sub/y.txt", "2222"}}, {{"B/x.txt", "1111"}, {"B/Sub/y.txt", "9999"}}},
    };
    for (SyncMode mode : {SyncMode::mirror, SyncMode::twoWay}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::string(toText(mode)));
            MovePair pair;
            for (const auto& [path, content] : c.right) {
                pair.right.write(path, content);
                setTick(pair.right / path);
            }
            for (const auto& [path, content] : c.left) {
                pair.left.write(path, content);
                setTick(pair.left / path);
            }
            SyncEngine engine = pair.engine(mode);
            SyncPlan plan = engine.preview();
            // Two-way, without a baseline, adds both ways: the right's items
            // are taken as removed once a baseline holds them.
            if (mode == SyncMode::twoWay) {
                Tree baseline;
                for (const auto& [path, content] : c.right) baseline.emplace(path, plan.rightTree.at(path));
                for (std::string_view folder : {"A", "A/Sub"})
                    if (plan.rightTree.contains(std::string(folder))) baseline.emplace(std::string(folder), plan.rightTree.at(std::string(folder)));
                engine.baseline().save(baseline);
                plan = engine.preview();
            }
            ASSERT_EQ(findMoves(plan).size(), 1u) << "the items look alike";
            const SyncOutcome outcome = engine.run(plan);
            EXPECT_TRUE(outcome.succeeded());
            for (const auto& [path, content] : c.left) EXPECT_EQ(pair.right.read(path), content) << path;
            for (const auto& [path, content] : c.right) EXPECT_FALSE(pair.right.exists(path)) << path;
            EXPECT_TRUE(pair.engine(mode).preview().isEmpty());
        }
    }
}
