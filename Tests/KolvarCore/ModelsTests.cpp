/*
 * Checks the sync core's small value types with no disk access. It covers when two file entries
 * count as the same, and how file times convert between timespecs, nanosecond counts and
 * fractional seconds. It also covers change ids, the text forms of modes and sides, plan tallies,
 * progress fractions and error wording. Only the error test touches process state: it sets HOME
 * and briefly changes the working folder, then restores the folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "Executor/SyncProgress.h"
#include "Models/Change.h"
#include "Models/FileEntry.h"
#include "Models/SyncMode.h"
#include "Models/SyncPlan.h"
#include "Models/SyncError.h"

using namespace kolvar;

// The cases pin FileEntry::timeTolerance at two seconds, inclusive: 100 s against 102 s matches,
// but 100 s against 102 s plus 1 ns does not. Each such pair is also tried in reverse, so matching
// must be symmetric.
TEST(FileEntry, MatchesWithinTheTolerance)
{
    using std::chrono::nanoseconds;
    const auto at = [](std::int64_t nanoseconds) { return fileTimeFromNanoseconds(nanoseconds); };
    constexpr std::int64_t second = 1'000'000'000;
    struct Case {
        FileEntry a, b;
        TimeTolerance tolerance;
        bool expected;
    };
    // Each entry is size, modification time, folder flag and optionally permission bits.
    const Case cases[] = {
        {{10, at(100 * second), false}, {10, at(102 * second), false}, FileEntry::timeTolerance, true},  // exactly 2 s apart
        {{10, at(102 * second), false}, {10, at(100 * second), false}, FileEntry::timeTolerance, true},
        {{10, at(100 * second), false}, {10, at(102 * second + 1), false}, FileEntry::timeTolerance, false},
        {{10, at(100 * second), false}, {11, at(100 * second), false}, FileEntry::timeTolerance, false},  // other size
        {{0, at(1), true}, {0, at(9999 * second), true}, nanoseconds(0), true},  // folders ignore times
        {{0, at(100), true}, {0, at(100), false}, FileEntry::timeTolerance, false},  // kind clash
        {{0, at(100), false}, {0, at(100), true}, FileEntry::timeTolerance, false},
        // Compared exactly, a nanosecond is a difference.
        {{10, at(100 * second), false}, {10, at(100 * second), false}, nanoseconds(0), true},
        {{10, at(100 * second), false}, {10, at(100 * second + 1), false}, nanoseconds(0), false},
        {{10, at(100 * second + 1), false}, {10, at(100 * second), false}, nanoseconds(0), false},
        // Times at opposite ends of the span are far apart, not near.
        {{10, FileTime::min(), false}, {10, FileTime::max(), false}, FileEntry::timeTolerance, false},
        {{10, FileTime::max(), false}, {10, FileTime::min(), false}, FileEntry::timeTolerance, false},
        // Permission bits play no part in sameness of content.
        {{10, at(5), false, 0600}, {10, at(5), false, 0644}, nanoseconds(0), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.matches(c.b, c.tolerance), c.expected)
            << nanosecondsOf(c.a.modified) << " vs " << nanosecondsOf(c.b.modified) << " within " << c.tolerance.count();
}

// A time as stat gives it, as stored seconds give it, and back to the form
// utimensat takes.
TEST(FileTime, Conversions)
{
    const FileTime edited = fileTimeOf(timespec{1'700'000'000, 123'456'789});
    // 1'700'000'000 s times 1e9 plus the fraction still fits a signed 64-bit count, whose limit is
    // about 9.2e18.
    EXPECT_EQ(nanosecondsOf(edited), 1'700'000'000'123'456'789);
    const timespec back = timespecOf(edited);
    EXPECT_EQ(back.tv_sec, 1'700'000'000);
    EXPECT_EQ(back.tv_nsec, 123'456'789);
    // Before 1970 the nanosecond field stays in [0, 1e9).
    const timespec early = timespecOf(fileTimeFromNanoseconds(-1));
    // Flooring -1 ns gives second -1 plus 999'999'999 ns, and converting that back yields -1
    // again.
    EXPECT_EQ(early.tv_sec, -1);
    EXPECT_EQ(early.tv_nsec, 999'999'999);
    EXPECT_EQ(nanosecondsOf(fileTimeOf(early)), -1);
    // Times outside the span are held at its ends, not wrapped round.
    EXPECT_EQ(fileTimeOf(timespec{-62'135'596'800, 0}), unknownFileTime);
    // 20e9 s would be 2e19 ns, past the signed 64-bit limit, so the time is clamped to
    // FileTime::max() rather than overflowing.
    EXPECT_EQ(fileTimeOf(timespec{20'000'000'000, 0}), FileTime::max());
    // Seconds with a fraction: whole and half seconds exactly, a stat time
    // written the way older baselines wrote it to within a quarter of a
    // microsecond.
    EXPECT_EQ(nanosecondsOf(fileTimeFromSeconds(1'700'000'000.5)), 1'700'000'000'500'000'000);
    EXPECT_EQ(fileTimeFromSeconds(-62'135'596'800.0), unknownFileTime);
    const double written = secondsOf(edited);
    // Near 1.7e9 a double's step is 2^-22 s, about 238 ns, so a trip through seconds can drift by
    // a fraction of that, which 250 ns bounds.
    EXPECT_LE(std::abs(nanosecondsOf(fileTimeFromSeconds(written)) - nanosecondsOf(edited)), 250);
    EXPECT_EQ(written, 1'700'000'000.0 + 0.123456789);
}

TEST(Change, IdAndSource)
{
    // The fields are kind, path, target side, folder flag and bytes. The id joins kind, target and
    // path with colons, and the source is the side opposite the target.
    Change change{Change::Kind::update, "Docs/report.txt", Side::right, false, 10};
    EXPECT_EQ(change.id(), "update:right:Docs/report.txt");
    EXPECT_EQ(change.source(), Side::left);
    EXPECT_EQ((Change{Change::Kind::conflict, "a", Side::left, false, 0}.id()), "conflict:left:a");
}

TEST(TextForms, RoundTripAndRejectOthers)
{
    // Every mode survives a trip through its text. Parsing is case-sensitive, and an empty string
    // yields a result that tests false.
    for (SyncMode mode : allSyncModes) EXPECT_EQ(syncModeFromText(toText(mode)), mode);
    EXPECT_EQ(toText(SyncMode::twoWay), "twoWay");
    EXPECT_FALSE(syncModeFromText("TwoWay"));
    EXPECT_FALSE(syncModeFromText(""));
    EXPECT_EQ(sideFromText("left"), Side::left);
    EXPECT_FALSE(sideFromText("Left"));
    EXPECT_EQ(other(Side::left), Side::right);
}

// Removals carry zero bytes, so the total stays 0 until the two adds make it 5 + 7 = 12. count
// tallies changes by kind and gives 0 for an absent kind.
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
    // With the fourth value zero, the fraction is the first over the second, and 0/0 counts as
    // done. With it nonzero, the third over the fourth is used: 25/100 gives 0.25 though the
    // counts say 0.5, and 150/100 is held at 1.0.
    EXPECT_DOUBLE_EQ((SyncProgress{1, 4, 0, 0, ""}.fraction()), 0.25);
    EXPECT_DOUBLE_EQ((SyncProgress{0, 0, 0, 0, ""}.fraction()), 1.0);
    EXPECT_DOUBLE_EQ((SyncProgress{1, 2, 150, 100, ""}.fraction()), 1.0);
    EXPECT_DOUBLE_EQ((SyncProgress{1, 2, 25, 100, ""}.fraction()), 0.25);
    EXPECT_DOUBLE_EQ((SyncProgress{5, 4, 0, 0, ""}.fraction()), 1.25);  // by count, not capped
}

TEST(SyncError, Descriptions)
{
    ::setenv("HOME", "/home/tester", 1);
    // With HOME set, a path under it is shown from ~.
    EXPECT_EQ(SyncError::folderMissing("/home/tester/Photos").description(),
              "Can't find ~/Photos. Is the drive connected?");
    // /home/testerX shares HOME's text as a prefix but not as a whole component, so it stays in
    // full.
    EXPECT_EQ(SyncError::folderMissing("/home/testerX/Photos").description(),
              "Can't find /home/testerX/Photos. Is the drive connected?");
    EXPECT_EQ(SyncError::folderMissing("/media/usb").description(), "Can't find /media/usb. Is the drive connected?");
    // A folder given relative to the working folder is named in full.
    char* workingFolder = ::getcwd(nullptr, 0);
    // From /home the relative path tester/Photos falls under HOME and is shortened as well.
    ASSERT_EQ(::chdir("/home"), 0);
    EXPECT_EQ(SyncError::folderMissing("tester/Photos").description(), "Can't find ~/Photos. Is the drive connected?");
    // Restoring the working folder keeps later tests unaffected; getcwd with a null buffer
    // allocates, hence the free that follows.
    EXPECT_EQ(::chdir(workingFolder), 0);
    std::free(workingFolder);
    EXPECT_EQ(SyncError::sameFolder().description(), "Both sides point at the same folder.");
    EXPECT_EQ(SyncError::nested().description(), "One folder is inside the other. Pick two separate folders.");
    // Errors compare equal by kind and path, so the same missing folder gives equal values.
    EXPECT_EQ(SyncError::folderMissing("/a"), SyncError::folderMissing("/a"));
    EXPECT_FALSE(SyncError::folderMissing("/a") == SyncError::folderMissing("/b"));
}
