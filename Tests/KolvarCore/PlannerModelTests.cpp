// Plans for random pairs of trees, applied to an in-memory model of the two
// folders. The model applies changes the way the executor does (a removal
// takes a folder's contents with it, an add of a folder makes only the
// folder) and refuses any step the disk would refuse or that would destroy
// something unannounced: removing what is not there, adding over an existing
// item or into a missing folder, updating a directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Planner/Planner.h"

using namespace kolvar;

namespace {

constexpr double t0 = 1'700'000'000.0;
constexpr std::uint64_t baseSeed = 0x6b6f6c766172ULL;
constexpr int pairsPerMode = 1500;

struct Folders {
    Tree left;
    Tree right;

    Tree& operator[](Side side) { return side == Side::left ? left : right; }
};

bool isInside(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

void eraseSubtree(Tree& tree, const std::string& path)
{
    tree.erase(path);
    std::erase_if(tree, [&](const auto& item) { return isInside(item.first, path); });
}

std::vector<std::string> sortedPaths(const Tree& tree)
{
    std::vector<std::string> paths;
    for (const auto& item : tree) paths.push_back(item.first);
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string parentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Applies the plan; gives the first fault found, or "" when there is none.
// A conflict's kept copy is left out: it is a new item for the next run.
std::string apply(const SyncPlan& plan, Folders& folders)
{
    std::set<std::string> ids;
    for (const Change& change : plan.changes) {
        const std::string where = change.id();
        if (!ids.insert(where).second) return "two changes " + where;
        Tree& target = folders[change.target];
        const Tree& source = folders[change.source()];
        const auto existing = target.find(change.path);
        const auto copied = source.find(change.path);
        switch (change.kind) {
        case Change::Kind::remove:
            if (existing == target.end()) return "nothing to remove at " + where;
            if (existing->second.isDirectory != change.isDirectory) return "removal of the wrong kind " + where;
            if (change.bytes != 0) return "bytes on a removal " + where;
            eraseSubtree(target, change.path);
            continue;
        case Change::Kind::add:
            if (existing != target.end()) return "add over an existing item " + where;
            if (const std::string parent = parentOf(change.path); !parent.empty()) {
                const auto folder = target.find(parent);
                if (folder == target.end() || !folder->second.isDirectory) return "add into a missing folder " + where;
            }
            break;
        case Change::Kind::update:
            if (existing == target.end() || existing->second.isDirectory || change.isDirectory) return "not a file to replace " + where;
            break;
        case Change::Kind::conflict:
            // The target's file is kept aside; a folder may take its place.
            if (existing == target.end() || existing->second.isDirectory) return "not a file to replace " + where;
            break;
        }
        if (copied == source.end()) return "no source for " + where;
        if (copied->second.isDirectory != change.isDirectory) return "copy of the wrong kind " + where;
        if (change.bytes != (change.isDirectory ? 0 : copied->second.size)) return "wrong bytes on " + where;
        target[change.path] = copied->second;
    }
    return "";
}

// Random trees from a few names that differ in case and number, some files
// whose times sit around the tolerance, and mutations that edit, delete, add
// and swap the kind of items.
class TreeMaker {
public:
    explicit TreeMaker(std::uint64_t seed) : random_(seed) {}

    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    bool chance(double probability) { return std::bernoulli_distribution(probability)(random_); }

    Tree makeTree()
    {
        Tree tree;
        fill(tree, "", 0, 1 + pick(5));
        return tree;
    }

    Tree mutated(Tree tree)
    {
        for (int steps = pick(5); steps > 0; --steps) mutate(tree);
        return tree;
    }

private:
    FileEntry randomFile()
    {
        static const double offsets[] = {0, 1, 2, 2.5, 5, -5};
        return FileEntry{pick(3), fileTimeFromSeconds(t0 + offsets[pick(6)]), false};
    }

    std::string freshChild(const Tree& tree, const std::string& folder)
    {
        static const char* names[] = {"a", "B", "c2", "c10", "D", "e.txt", "E.TXT", "f 1", "x"};
        for (int attempt = 0; attempt < 10; ++attempt) {
            std::string name = names[pick(9)];
            std::string path = folder.empty() ? name : folder + "/" + name;
            if (!tree.contains(path)) return path;
        }
        return "";
    }

    void fill(Tree& tree, const std::string& folder, int depth, int children)
    {
        for (int index = 0; index < children; ++index) addItem(tree, folder, depth);
    }

    void addItem(Tree& tree, const std::string& folder, int depth)
    {
        const std::string path = freshChild(tree, folder);
        if (path.empty()) return;
        if (depth < 2 && chance(0.35)) {
            tree[path] = FileEntry{0, fileTimeFromSeconds(t0 + static_cast<double>(pick(100))), true};
            fill(tree, path, depth + 1, pick(4));
        } else {
            tree[path] = randomFile();
        }
    }

    void mutate(Tree& tree)
    {
        const std::vector<std::string> paths = sortedPaths(tree);
        const int operation = pick(4);
        if (paths.empty() || operation == 0) {
            // Add beside or inside an existing folder.
            std::vector<std::string> folders{""};
            for (const auto& path : paths)
                if (tree[path].isDirectory) folders.push_back(path);
            const std::string& folder = folders[pick(static_cast<int>(folders.size()))];
            addItem(tree, folder, static_cast<int>(std::count(folder.begin(), folder.end(), '/')) + (folder.empty() ? 0 : 1));
            return;
        }
        const std::string path = paths[pick(static_cast<int>(paths.size()))];
        FileEntry& entry = tree[path];
        if (operation == 1) {
            eraseSubtree(tree, path);
        } else if (operation == 2) {
            static const double shifts[] = {1, 2.5, 10, -10};
            if (entry.isDirectory || chance(0.5))
                entry.modified += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(shifts[pick(4)]));
            else entry.size += 1;
        } else if (entry.isDirectory) {
            eraseSubtree(tree, path);
            tree[path] = randomFile();
        } else {
            entry = FileEntry{0, fileTimeFromSeconds(t0), true};
            if (chance(0.5)) tree[path + "/inner"] = randomFile();
        }
    }

    std::mt19937_64 random_;
};

// The items matching on both sides: what the next two-way run starts from.
Tree matchingItems(const Folders& folders)
{
    Tree baseline;
    for (const auto& [path, entry] : folders.left)
        if (const auto other = folders.right.find(path); other != folders.right.end() && entry.matches(other->second))
            baseline[path] = entry;
    return baseline;
}

// Gives the first path where the two trees differ in paths or in sameness.
std::string firstDifference(const Tree& expected, const Tree& actual)
{
    for (const auto& [path, entry] : expected) {
        const auto found = actual.find(path);
        if (found == actual.end()) return "missing " + path;
        if (!entry.matches(found->second)) return "differs " + path;
    }
    for (const auto& item : actual)
        if (!expected.contains(item.first)) return "extra " + item.first;
    return "";
}

std::vector<std::string> oneSidedPaths(const Folders& folders)
{
    std::vector<std::string> found;
    for (const auto& item : folders.left)
        if (!folders.right.contains(item.first)) found.push_back(item.first);
    for (const auto& item : folders.right)
        if (!folders.left.contains(item.first)) found.push_back(item.first);
    return found;
}

class PlannerModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { std::printf("planner model seed=%llu (pair i uses seed+i)\n", static_cast<unsigned long long>(baseSeed)); }
};

}  // namespace

TEST_F(PlannerModel, MirrorMakesTheRightAnExactCopy)
{
    for (int round = 0; round < pairsPerMode; ++round) {
        TreeMaker maker(baseSeed + round);
        const Tree base = maker.makeTree();
        Folders folders{maker.mutated(base), maker.mutated(base)};
        const SyncPlan plan = Planner::plan(SyncMode::mirror, folders.left, folders.right);
        ASSERT_EQ(apply(plan, folders), "") << "seed " << baseSeed + round;
        ASSERT_EQ(firstDifference(folders.left, folders.right), "") << "seed " << baseSeed + round;
    }
}

TEST_F(PlannerModel, UpdateBringsEverythingAcrossAndRemovesNothing)
{
    for (int round = 0; round < pairsPerMode; ++round) {
        TreeMaker maker(baseSeed + round);
        const Tree base = maker.makeTree();
        Folders folders{maker.mutated(base), maker.mutated(base)};
        const Folders before = folders;
        const SyncPlan plan = Planner::plan(SyncMode::update, folders.left, folders.right);
        ASSERT_EQ(apply(plan, folders), "") << "seed " << baseSeed + round;
        for (const auto& [path, entry] : before.left) {
            const auto found = folders.right.find(path);
            ASSERT_NE(found, folders.right.end()) << path << " seed " << baseSeed + round;
            ASSERT_EQ(found->second.isDirectory, entry.isDirectory) << path << " seed " << baseSeed + round;
            // The right copy is the left one, or one that is not older.
            ASSERT_TRUE(entry.isDirectory || entry.matches(found->second) ||
                        entry.modified - found->second.modified <= FileEntry::timeTolerance)
                << path << " seed " << baseSeed + round;
        }
        // A right item goes only where the left holds the other kind of item.
        for (const auto& [path, entry] : before.right) {
            if (folders.right.contains(path)) continue;
            std::string clash = path;
            while (!clash.empty() && !(before.left.contains(clash) && before.left.at(clash).isDirectory != before.right.at(clash).isDirectory))
                clash = parentOf(clash);
            ASSERT_FALSE(clash.empty()) << "removed " << path << " seed " << baseSeed + round;
        }
    }
}

TEST_F(PlannerModel, TwoWayLeavesBothSidesHoldingTheSamePaths)
{
    for (int round = 0; round < pairsPerMode; ++round) {
        const std::uint64_t seed = baseSeed + round;
        TreeMaker maker(seed);
        const Tree base = maker.makeTree();
        // Mostly the honest baseline both sides grew from; also none, and one
        // that disagrees with both.
        std::optional<Tree> baseline = base;
        if (maker.chance(0.2)) baseline = std::nullopt;
        else if (maker.chance(0.25)) baseline = maker.mutated(base);
        Folders folders{maker.mutated(base), maker.mutated(base)};

        SyncPlan plan = Planner::plan(SyncMode::twoWay, folders.left, folders.right, baseline);
        ASSERT_EQ(apply(plan, folders), "") << "seed " << seed;
        // Items left on one side lie in a folder the run made again; the next
        // run carries them across.
        for (const std::string& path : oneSidedPaths(folders)) {
            const bool inMadeFolder = std::any_of(plan.changes.begin(), plan.changes.end(), [&](const Change& change) {
                return change.kind != Change::Kind::remove && change.isDirectory && isInside(path, change.path);
            });
            ASSERT_TRUE(inMadeFolder) << path << " on one side only, seed " << seed;
        }

        plan = Planner::plan(SyncMode::twoWay, folders.left, folders.right, matchingItems(folders));
        ASSERT_EQ(apply(plan, folders), "") << "second run, seed " << seed;
        ASSERT_EQ(oneSidedPaths(folders), std::vector<std::string>{}) << "seed " << seed;
        EXPECT_TRUE(Planner::plan(SyncMode::twoWay, folders.left, folders.right, matchingItems(folders)).isEmpty()) << "seed " << seed;
    }
}

// With an honest baseline and only one side edited, a run carries exactly
// that side's state to the other.
TEST_F(PlannerModel, TwoWayCarriesOneSidedEditsExactly)
{
    for (int round = 0; round < pairsPerMode; ++round) {
        const std::uint64_t seed = baseSeed + round;
        TreeMaker maker(seed);
        const Tree base = maker.makeTree();
        const bool leftEdited = maker.chance(0.5);
        const Tree edited = maker.mutated(base);
        Folders folders = leftEdited ? Folders{edited, base} : Folders{base, edited};
        const SyncPlan plan = Planner::plan(SyncMode::twoWay, folders.left, folders.right, base);
        ASSERT_EQ(apply(plan, folders), "") << "seed " << seed;
        ASSERT_EQ(firstDifference(edited, folders.left), "") << "seed " << seed;
        ASSERT_EQ(firstDifference(edited, folders.right), "") << "seed " << seed;
    }
}
