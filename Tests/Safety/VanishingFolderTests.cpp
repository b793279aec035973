// A folder removed while the scan walks through it: what the scan could not
// see of it must not read as removed, so nothing of the other side's copy is
// removed; the folder is reported, and the next run takes the removal across.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <filesystem>

#include "SafetySupport.h"
#include "Support/FaultyFileSystem.h"

using namespace kolvar;
using namespace kolvar::safety;

namespace {

// The real disk, where the walk's visit of one item below one folder runs an
// action first: once the item's details are read, and for a folder once it
// is opened too, just as the walk is about to visit it.
class WalkHook : public test::FaultyFileSystem {
public:
    WalkHook(std::string root, std::string trigger, std::function<void()> action)
        : target_(std::move(root) + "/" + std::move(trigger)), action_(std::move(action))
    {
    }

    FsStatus detailsAt(const FolderHandle& folder, const std::string& name, ItemInfo& info) override
    {
        FsStatus status = FaultyFileSystem::detailsAt(folder, name, info);
        if (!name.empty() && folder.pathOf(name) == target_ && !(status && info.type == ItemType::directory)) action_();
        return status;
    }

    FsStatus openFolderBeneath(const FolderHandle& base, std::string_view relative, FolderAccess access,
                               FolderHandle& folder) override
    {
        FsStatus status = FaultyFileSystem::openFolderBeneath(base, relative, access, folder);
        if (access == FolderAccess::list && base.pathOf(relative) == target_) action_();
        return status;
    }

private:
    std::string target_;
    std::function<void()> action_;
};

// The names in a folder, in the order its listing gives them.
std::vector<std::string> listingOrder(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    while (const dirent* entry = dir ? ::readdir(dir) : nullptr)
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    if (dir) ::closedir(dir);
    return names;
}

}  // namespace

TEST(VanishingFolders, FolderRemovedDuringTheScanRemovesNothingOnTheOtherSide)
{
    enum class Moment { afterTheListingNamedIt, onceOpened, halfwayThroughItsListing };
    const std::pair<const char*, Moment> moments[] = {
        {"removed after its folder's listing named it", Moment::afterTheListingNamedIt},
        {"removed once opened", Moment::onceOpened},
        {"removed halfway through its own listing", Moment::halfwayThroughItsListing},
    };
    for (const auto& [name, moment] : moments) {
        for (SyncMode mode : {SyncMode::mirror, SyncMode::twoWay}) {
            SCOPED_TRACE(std::string(name) + ", " + std::string(toText(mode)));
            EnginePair pair;
            for (const auto* side : {&pair.left, &pair.right}) {
                for (const char* folder : {"D0", "D1", "D2", "D3"}) {
                    for (const char* file : {"a.txt", "c.txt", "e.txt", "Deep/b.txt"})
                        side->write("Box/" + std::string(folder) + "/" + file, file, 1'700'000'000);
                }
            }
            ASSERT_TRUE(pair.sync(mode).failures.empty());
            const Snapshot synced = snapshot(pair.right.path());

            // The walk meets Box's entries in its listing's order: the second
            // one goes, at the moment the case names.
            const std::vector<std::string> order = listingOrder(pair.left / "Box");
            const std::string victim = "Box/" + order.at(1);
            const std::string trigger = moment == Moment::afterTheListingNamedIt ? "Box/" + order.at(0)
                                        : moment == Moment::onceOpened           ? victim
                                                                                 : victim + "/" + listingOrder(pair.left / victim).at(0);
            WalkHook disk(pair.left.path(), trigger, [&] { std::filesystem::remove_all(pair.left / victim); });
            const SyncOutcome outcome = pair.sync(mode, disk);

            // The folder is reported; so may be a folder inside it that the
            // walk had yet to open.
            bool victimReported = false;
            for (const SyncFailure& failure : outcome.failures) {
                EXPECT_TRUE(failure.path == victim || failure.path.starts_with(victim + "/")) << failure.path;
                EXPECT_EQ(failure.message, std::strerror(ENOENT)) << failure.path;
                victimReported = victimReported || failure.path == victim;
            }
            EXPECT_TRUE(victimReported) << outcome.failures.size() << " failures";
            EXPECT_EQ(snapshot(pair.right.path()), synced);

            EXPECT_TRUE(pair.sync(mode).failures.empty());
            EXPECT_FALSE(pair.right.exists(victim)) << "the removal is taken across once seen whole";
            EXPECT_EQ(snapshot(pair.right.path()), snapshot(pair.left.path()));
        }
    }
}

// The pair's folder itself removed while it is scanned, with more entries
// than one read of its listing gives: the preview fails as for a missing
// folder, rather than plan from the part it saw.
TEST(VanishingFolders, PairFolderRemovedDuringTheScanPlansNothing)
{
    for (SyncMode mode : {SyncMode::mirror, SyncMode::twoWay}) {
        SCOPED_TRACE(std::string(toText(mode)));
        EnginePair pair;
        for (const auto* side : {&pair.left, &pair.right})
            for (int index = 0; index < 3000; ++index) side->write("file " + std::to_string(index) + ".txt", "same", 1'700'000'000);
        ASSERT_TRUE(pair.sync(mode).failures.empty());
        const Snapshot synced = snapshot(pair.right.path());

        const std::string first = listingOrder(pair.left.path()).at(0);
        WalkHook disk(pair.left.path(), first, [&] { std::filesystem::remove_all(pair.left.path()); });
        EXPECT_THROW(pair.sync(mode, disk), SyncError);
        EXPECT_EQ(snapshot(pair.right.path()), synced);
    }
}

// Items a scan cannot see into: a folder whose listing fails partway, items
// whose details cannot be read (as in a folder without search permission),
// and an unlistable folder that the other side removed since the last
// two-way run. Regressions: the first two read as removed or as empty files,
// so mirror removed the other side's copies; the last was removed, with the
// unsynced edits it may hold. Nothing at or below them is planned on either
// side, they are reported, and once they can be read the next run mends.
TEST(VanishingFolders, ItemsOutOfSightArePlannedOnNeitherSide)
{
    // The real disk, where the details of everything in Box/Locked are
    // refused.
    struct DetailsRefused : test::FaultyFileSystem {
        FsStatus detailsAt(const FolderHandle& folder, const std::string& name, ItemInfo& info) override
        {
            if (!name.empty() && folder.path().ends_with("/Box/Locked")) return FsStatus::fromErrno(EACCES);
            return FaultyFileSystem::detailsAt(folder, name, info);
        }
    };
    enum class Trouble { listingFails, detailsRefused, removedOnTheOtherSide };
    const std::pair<const char*, Trouble> troubles[] = {
        {"its listing fails", Trouble::listingFails},
        {"the details of what it holds are refused", Trouble::detailsRefused},
        {"unlistable here, removed on the other side", Trouble::removedOnTheOtherSide},
    };
    for (const auto& [name, trouble] : troubles) {
        for (SyncMode mode : {SyncMode::mirror, SyncMode::twoWay}) {
            SCOPED_TRACE(std::string(name) + ", " + std::string(toText(mode)));
            EnginePair pair;
            for (const auto* side : {&pair.left, &pair.right}) {
                side->write("Box/Locked/a.txt", "a", 1'700'000'000);
                side->write("Box/Locked/Deep/b.txt", "b", 1'700'000'000);
                side->write("Box/free.txt", "free", 1'700'000'000);
            }
            ASSERT_TRUE(pair.sync(mode).failures.empty());
            pair.left.write("Box/Locked/a.txt", "an unsynced edit", 1'700'000'100);
            if (trouble == Trouble::removedOnTheOtherSide) removeBelow(pair.right.path(), "Box/Locked");
            const Snapshot left = snapshot(pair.left.path());
            const Snapshot right = snapshot(pair.right.path());

            DetailsRefused disk;
            if (trouble != Trouble::detailsRefused)
                disk.fail(test::FaultyFileSystem::Operation::walk, trouble == Trouble::listingFails ? EIO : EACCES, pair.left / "Box/Locked");
            const SyncOutcome outcome = pair.sync(mode, disk);
            EXPECT_EQ(snapshot(pair.left.path()), left);
            EXPECT_EQ(snapshot(pair.right.path()), right);
            ASSERT_FALSE(outcome.failures.empty());
            for (const SyncFailure& failure : outcome.failures) EXPECT_TRUE(failure.path.starts_with("Box/Locked")) << failure.path;

            EXPECT_TRUE(pair.sync(mode).failures.empty());
            EXPECT_EQ(pair.left.read("Box/Locked/a.txt"), "an unsynced edit");
            EXPECT_EQ(pair.right.read("Box/Locked/a.txt"), "an unsynced edit");
            if (trouble != Trouble::removedOnTheOtherSide || mode == SyncMode::mirror) {
                EXPECT_EQ(snapshot(pair.right.path()), snapshot(pair.left.path()));
            }
        }
    }
}
