/*
 * Tests Format::ago and Format::duration against a fixed instant and the en_US locale. ago picks a
 * phrase from thresholds on elapsed seconds, and duration writes hours, minutes and seconds while
 * leaving out zero units.
 */
#include <gtest/gtest.h>

#include "Theme/Format.h"

using kolvar::app::Format;

namespace {
const QString english = QStringLiteral("en_US");
// A fixed instant keeps the results independent of the clock; each case passes now minus its
// elapsed seconds.
constexpr double now = 1'700'000'000;
}  // namespace

TEST(FormatAgoTest, PhrasesByElapsedTime)
{
    struct Case {
        double elapsed;
        const char* expected;
    };
    const Case cases[] = {
        {-3600, "just now"},  // in the future
        {0, "just now"},
        {44.9, "just now"},
        {45, "45 seconds ago"},
        {90, "1 minute ago"},
        {2 * 3600 + 1800, "2 hours ago"},
        {86400 + 60, "yesterday"},
        {3 * 86400, "3 days ago"},
        {8 * 86400, "last week"},
        {400 * 86400, "last year"},
    };
    for (const Case& c : cases) {
        // A negative elapsed places the timestamp after now; for example, -3600 is an hour ahead
        // and still reads "just now".
        EXPECT_EQ(Format::ago(now - c.elapsed, now, english), QString::fromUtf8(c.expected)) << c.elapsed;
    }
}

TEST(FormatAgoTest, FollowsTheLocale)
{
    EXPECT_EQ(Format::ago(now - 3 * 3600, now, QStringLiteral("de_DE")), QStringLiteral("vor 3 Stunden"));
}

TEST(FormatDurationTest, HoursMinutesAndSecondsWithZeroUnitsLeftOut)
{
    struct Case {
        double seconds;
        const char* expected;
    };
    // Below one second, including negative input, the text is a phrase; 59.6 rounds to 60 seconds
    // and carries into "1 min".
    const Case cases[] = {
        {0, "under a second"},
        {0.999, "under a second"},
        {-5, "under a second"},
        {1, "1 sec"},
        {59.6, "1 min"},  // rounded to whole seconds, carried into minutes
        {3600, "1 hr"},
        {3661, "1 hr, 1 min, 1 sec"},
        {7320, "2 hr, 2 min"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format::duration(c.seconds, english), QString::fromUtf8(c.expected)) << c.seconds;
    }
}
