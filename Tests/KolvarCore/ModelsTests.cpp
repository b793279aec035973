#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "Executor/SyncProgress.h"
#include "Models/Change.h"
#include "Models/FileEntry.h"
#include "Models/SyncMode.h"
#include "Models/SyncPlan.h"
#include "Scanner/SyncError.h"

using namespace kolvar;

TEST(FileEntry, MatchesWithTwoSecondTolerance)
{
    struct Case {
        FileEntry a, b;
        bool expected;
    };
    const Case cases[] = {
        {{10, 100.0, false}, {10, 102.0, false}, true},     // exactly 2.0 apart
        {{10, 102.0, false}, {10, 100.0, false}, true},
        {{10, 100.0, false}, {10, 102.001, false}, false},  // 2.001 apart
        {{10, 100.0, false}, {11, 100.0, false}, false},    // other size
        {{0, 1.0, true}, {0, 9999.0, true}, true},          // folders ignore times
        {{0, 100.0, true}, {0, 100.0, false}, false},       // kind clash
        {{0, 100.0, false}, {0, 100.0, true}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a.matches(c.b), c.expected) << c.a.modified << " vs " << c.b.modified;
}

TEST(Change, IdAndSource)
{
    Change change{Change::Kind::update, "Docs/report.txt", Side::right, false, 10};
    EXPECT_EQ(change.id(), "update:right:Docs/report.txt");
    EXPECT_EQ(change.source(), Side::left);
    EXPECT_EQ((Change{Change::Kind::conflict, "a", Side::left, false, 0}.id()), "conflict:left:a");
}

TEST(TextForms, RoundTripAndRejectOthers)
{
    for (SyncMode mode : allSyncModes) EXPECT_EQ(syncModeFromText(toText(mode)), mode);
    EXPECT_EQ(toText(SyncMode::twoWay), "twoWay");
    EXPECT_FALSE(syncModeFromText("TwoWay"));
    EXPECT_FALSE(syncModeFromText(""));
    EXPECT_EQ(sideFromText("left"), Side::left);
    EXPECT_FALSE(sideFromText("Left"));
    EXPECT_EQ(other(Side::left), Side::right);
}

TEST(SyncPlan, CountsAndBytes)
{
    SyncPlan plan;
    plan.changes = {{Change::Kind::remove, "a", Side::right, true, 0}, {Change::Kind::remove, "b", Side::right, false, 0}};
    EXPECT_EQ(plan.totalBytes(), 0);
    EXPECT_FALSE(plan.isEmpty());
    plan.changes.push_back({Change::Kind::add, "c", Side::right, false, 5});
    plan.changes.push_back({Change::Kind::add, "d", Side::right, false, 7});
    EXPECT_EQ(plan.count(Change::Kind::add), 2u);
    EXPECT_EQ(plan.count(Change::Kind::remove), 2u);
    EXPECT_EQ(plan.count(Change::Kind::conflict), 0u);
    EXPECT_EQ(plan.totalBytes(), 12);
    EXPECT_TRUE(SyncPlan{}.isEmpty());
}

TEST(SyncProgress, Fraction)
{
    EXPECT_DOUBLE_EQ((SyncProgress{1, 4, 0, 0, ""}.fraction()), 0.25);
    EXPECT_DOUBLE_EQ((SyncProgress{0, 0, 0, 0, ""}.fraction()), 1.0);
    EXPECT_DOUBLE_EQ((SyncProgress{1, 2, 150, 100, ""}.fraction()), 1.0);
    EXPECT_DOUBLE_EQ((SyncProgress{1, 2, 25, 100, ""}.fraction()), 0.25);
    EXPECT_DOUBLE_EQ((SyncProgress{5, 4, 0, 0, ""}.fraction()), 1.25);  // by count, not capped
}

TEST(SyncError, Descriptions)
{
    ::setenv("HOME", "/home/tester", 1);
    EXPECT_EQ(SyncError::folderMissing("/home/tester/Photos").description(),
              "Can't find ~/Photos. Is the drive connected?");
    EXPECT_EQ(SyncError::folderMissing("/home/testerX/Photos").description(),
              "Can't find /home/testerX/Photos. Is the drive connected?");
    EXPECT_EQ(SyncError::folderMissing("/media/usb").description(), "Can't find /media/usb. Is the drive connected?");
    // A folder given relative to the working folder is named in full.
    char* workingFolder = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir("/home"), 0);
    EXPECT_EQ(SyncError::folderMissing("tester/Photos").description(), "Can't find ~/Photos. Is the drive connected?");
    EXPECT_EQ(::chdir(workingFolder), 0);
    std::free(workingFolder);
    EXPECT_EQ(SyncError::sameFolder().description(), "Both sides point at the same folder.");
    EXPECT_EQ(SyncError::nested().description(), "One folder is inside the other. Pick two separate folders.");
    EXPECT_EQ(SyncError::folderMissing("/a"), SyncError::folderMissing("/a"));
    EXPECT_FALSE(SyncError::folderMissing("/a") == SyncError::folderMissing("/b"));
}
