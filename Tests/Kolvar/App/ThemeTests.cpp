#include <gtest/gtest.h>

#include "Theme/DesktopAppearance.h"
#include "Theme/Theme.h"

using namespace kolvar::app;

namespace {

// Leaves the shared palette as it found it.
struct ThemeTest : ::testing::Test {
    ~ThemeTest() override { Theme::shared().setAppearance(Appearance::light); }
};

}  // namespace

TEST_F(ThemeTest, DynamicColourTakesTheDarkVariantOnlyInTheDarkAppearance)
{
    const QColor light(1, 2, 3), dark(4, 5, 6);
    EXPECT_EQ(Theme::dynamic(light, dark, Appearance::dark), dark);
    EXPECT_EQ(Theme::dynamic(light, dark, Appearance::light), light);
    EXPECT_EQ(Theme::dynamic(light, dark, Appearance::other), light);
}

TEST_F(ThemeTest, InterfaceColoursFollowTheAppearance)
{
    Theme& theme = Theme::shared();
    struct Case {
        Appearance appearance;
        QColor accent, background, panel, added, removed, conflict;
    };
    const Case cases[] = {
        {Appearance::light, QColor(31, 138, 128), QColor(245, 246, 246), QColor(Qt::white), QColor(47, 158, 91),
         QColor(217, 130, 43), QColor(201, 162, 39)},
        {Appearance::dark, QColor(63, 184, 169), QColor(26, 28, 29), QColor(36, 39, 40), QColor(76, 194, 124),
         QColor(240, 160, 75), QColor(230, 193, 77)},
    };
    for (const Case& c : cases) {
        theme.setAppearance(c.appearance);
        EXPECT_EQ(theme.accent(), c.accent);
        EXPECT_EQ(theme.updated(), theme.accent());
        EXPECT_EQ(theme.background(), c.background);
        EXPECT_EQ(theme.panel(), c.panel);
        EXPECT_EQ(theme.added(), c.added);
        EXPECT_EQ(theme.removed(), c.removed);
        EXPECT_EQ(theme.conflict(), c.conflict);
        EXPECT_NEAR(theme.hairline().alphaF(), 0.08, 0.005);
    }
}

TEST_F(ThemeTest, SwitchingTheAppearanceNotifiesOnce)
{
    Theme& theme = Theme::shared();
    int notified = 0;
    auto connection = QObject::connect(&theme, &Theme::appearanceChanged, [&] { ++notified; });
    theme.setDark(true);
    theme.setDark(true);
    QObject::disconnect(connection);
    EXPECT_EQ(notified, 1);
}

TEST_F(ThemeTest, DotTonesMapToThePalette)
{
    const Theme& theme = Theme::shared();
    EXPECT_EQ(theme.color(DotTone::accent), theme.accent());
    EXPECT_EQ(theme.color(DotTone::removed), theme.removed());
    EXPECT_EQ(theme.color(DotTone::added), theme.added());
    EXPECT_EQ(theme.color(DotTone::conflict), theme.conflict());
    const QColor muted = theme.color(DotTone::muted);
    EXPECT_EQ(muted.rgb(), theme.secondaryText().rgb());
    EXPECT_NEAR(muted.alphaF(), theme.secondaryText().alphaF() * 0.4, 0.01);
}

TEST(DesktopAppearanceTest, PortalValuesAndThePaletteDecide)
{
    EXPECT_EQ(DesktopAppearance::fromPortalValue(1), Appearance::dark);
    EXPECT_EQ(DesktopAppearance::fromPortalValue(2), Appearance::light);
    EXPECT_EQ(DesktopAppearance::fromPortalValue(0), std::nullopt);
    EXPECT_EQ(DesktopAppearance::fromPortalValue(7), std::nullopt);
    EXPECT_EQ(DesktopAppearance::fromWindowColor(QColor(30, 30, 30)), Appearance::dark);
    EXPECT_EQ(DesktopAppearance::fromWindowColor(QColor(239, 239, 239)), Appearance::light);
}
