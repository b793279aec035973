#include "Words.h"

#include <gtest/gtest.h>

namespace kolvar::words {
namespace {

TEST(Words, CountsTakeTheirPluralForm)
{
    // Each # in the chosen form becomes the count, so 1204 shows as "1,204".
    constexpr std::string_view pattern = "{n, plural, one {# item} other {# items}} couldn't be synced.";
    const struct {
        long long n;
        std::string text;
    } cases[] = {
        {0, "0 items couldn't be synced."},
        {1, "1 item couldn't be synced."},
        {2, "2 items couldn't be synced."},
        {1204, "1,204 items couldn't be synced."},
    };
    // The count is streamed after a failure so the failing case is named.
    for (const auto& each : cases)
        EXPECT_EQ(count(pattern, each.n), each.text) << each.n;
}

TEST(Words, NamedTextsAndNumbersFillTheirPlaces)
{
    // The curly quotes and apostrophes in the pattern and in the argument come through unchanged.
    EXPECT_EQ(format("{name}: {n, plural, one {# conflict} other {# conflicts}} kept, the copy \u201C{copy}\u201D wins",
                     {{"name", "Photos"}, {"n", 1}, {"copy", std::string("a \u2019quoted\u2019 name.txt")}}),
              "Photos: 1 conflict kept, the copy \u201C" "a \u2019quoted\u2019 name.txt\u201D wins");
    // A name holding pattern syntax is put in as it stands, never read as a pattern.
    EXPECT_EQ(format("Can't find {name}", {{"name", "{n, plural, one {x} other {y}} '#'"}}),
              "Can't find {n, plural, one {x} other {y}} '#'");
}

TEST(Words, APatternICUCannotReadIsShownAsWritten)
{
    // The plural clause lacks its closing brace, so the pattern cannot be parsed.
    EXPECT_EQ(count("{n, plural, one {# item} other {# items}", 2), "{n, plural, one {# item} other {# items}");
}

}  // namespace
}  // namespace kolvar::words
