/*
 * Checks the palette of the shared Theme in the light and dark appearances, its contrast rules,
 * and that QML views recolour when it switches. All tests work on the one shared instance, and the
 * fixture resets it to light afterwards. Contrast is measured with a local relative-luminance
 * ratio, after any translucent colour is drawn over its opaque background. The theme's own
 * contrast function is compared against that. DesktopAppearance is checked as a mapping from a
 * portal value or a window colour.
 */
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <cmath>
#include <functional>
#include <memory>

#include "Theme/DesktopAppearance.h"
#include "Theme/Theme.h"

using namespace kolvar::app;

namespace {

// Leaves the shared palette as it found it.
struct ThemeTest : ::testing::Test {
    // Runs after each test, so a test that switched to dark leaves light for the next one.
    ~ThemeTest() override { Theme::shared().setAppearance(Appearance::light); }
};

}  // namespace

TEST_F(ThemeTest, DynamicColourTakesTheDarkVariantOnlyInTheDarkAppearance)
{
    const QColor light(1, 2, 3), dark(4, 5, 6);
    EXPECT_EQ(Theme::dynamic(light, dark, Appearance::dark), dark);
    EXPECT_EQ(Theme::dynamic(light, dark, Appearance::light), light);
    // Only dark takes the dark variant; other falls back to the light one.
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
        {Appearance::light, QColor(23, 113, 106), QColor(245, 246, 246), QColor(Qt::white), QColor(47, 158, 91),
         QColor(217, 130, 43), QColor(201, 162, 39)},
        {Appearance::dark, QColor(63, 184, 169), QColor(26, 28, 29), QColor(36, 39, 40), QColor(76, 194, 124),
         QColor(240, 160, 75), QColor(230, 193, 77)},
    };
    for (const Case& c : cases) {
        theme.setAppearance(c.appearance);
        EXPECT_EQ(theme.accent(), c.accent);
        // In both appearances the colour for an update is the accent itself.
        EXPECT_EQ(theme.updated(), theme.accent());
        EXPECT_EQ(theme.background(), c.background);
        EXPECT_EQ(theme.panel(), c.panel);
        EXPECT_EQ(theme.added(), c.added);
        EXPECT_EQ(theme.removed(), c.removed);
        EXPECT_EQ(theme.conflict(), c.conflict);
        // The hairline is checked only for its alpha, about 0.08, whatever its hue.
        EXPECT_NEAR(theme.hairline().alphaF(), 0.08, 0.005);
    }
}

TEST_F(ThemeTest, SwitchingTheAppearanceNotifiesOnce)
{
    Theme& theme = Theme::shared();
    int notified = 0;
    auto connection = QObject::connect(&theme, &Theme::appearanceChanged, [&] { ++notified; });
    theme.setDark(true);
    // The second call changes nothing, so only one notification arrives.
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
    // Muted is the secondary text colour with its alpha cut to 40%.
    EXPECT_NEAR(muted.alphaF(), theme.secondaryText().alphaF() * 0.4, 0.01);
}

TEST(DesktopAppearanceTest, PortalValuesAndThePaletteDecide)
{
    EXPECT_EQ(DesktopAppearance::fromPortalValue(1), Appearance::dark);
    EXPECT_EQ(DesktopAppearance::fromPortalValue(2), Appearance::light);
    EXPECT_EQ(DesktopAppearance::fromPortalValue(0), std::nullopt);
    // Only 1 and 2 decide; 0 and any other value leave the decision open.
    EXPECT_EQ(DesktopAppearance::fromPortalValue(7), std::nullopt);
    EXPECT_EQ(DesktopAppearance::fromWindowColor(QColor(30, 30, 30)), Appearance::dark);
    // A dark window colour means the dark appearance, a light one the light appearance.
    EXPECT_EQ(DesktopAppearance::fromWindowColor(QColor(239, 239, 239)), Appearance::light);
}

namespace {

// Linearises each channel and weights the three, giving 0 for black and 0.2126 + 0.7152 + 0.0722 =
// 1 for white.
double luminance(const QColor& color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// `color` drawn over the opaque `below`, as the screen shows it.
QColor over(const QColor& color, const QColor& below)
{
    // Blends channel by channel and returns an opaque colour, so white at alpha 0.5 over black
    // gives a mid grey of 0.5 per channel.
    const double alpha = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * alpha + below.redF() * (1 - alpha)),
                            float(color.greenF() * alpha + below.greenF() * (1 - alpha)),
                            float(color.blueF() * alpha + below.blueF() * (1 - alpha)));
}

double contrast(const QColor& foreground, const QColor& background)
{
    const double a = luminance(over(foreground, background));
    const double b = luminance(background);
    // Runs from 1 for a colour on itself to 21 for black on white, (1 + 0.05) / (0 + 0.05).
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace

// Every text and outline of the palette against each background it is drawn
// on, in both appearances: 4.5:1 for text, 3:1 for outlines and symbols.
TEST_F(ThemeTest, EveryTextAndOutlineIsReadableOnItsBackground)
{
    using Pick = std::function<QColor(const Theme&)>;
    // Member functions stored as functions of a theme, so one table serves both appearances.
    const Pick text = &Theme::text, secondary = &Theme::secondaryText, accent = &Theme::accent;
    const Pick background = &Theme::background, panel = &Theme::panel, well = &Theme::well,
               sidebar = &Theme::sidebar, chrome = &Theme::chrome;
    const Pick white = [](const Theme&) { return QColor(Qt::white); };
    // The banner colour is drawn over the panel it sits on before it is used as a background.
    const Pick banner = [](const Theme& theme) { return over(theme.errorBanner(), theme.panel()); };
    const struct {
        const char* what;
        Pick foreground;
        std::vector<Pick> backgrounds;
        double minimum;
    } pairs[] = {
        {"text", text, {background, panel, well, sidebar, chrome}, 4.5},
        {"secondary text", secondary, {background, panel, well, sidebar, chrome}, 4.5},
        {"accent text (plain buttons, links)", accent, {background, panel, well, chrome}, 4.5},
        {"text on the accent (Sync Now, the alert's Sync)", &Theme::onAccent, {accent}, 4.5},
        {"text on a filled button (KolvarButton's textOn)", [](const Theme& t) { return t.textOn(t.accent()); }, {accent}, 4.5},
        {"text on a button that removes (Delete Pair, a Sync that removes many)",
         [](const Theme& t) { return t.textOn(t.removed()); }, {&Theme::removed}, 4.5},
        {"white text on a selected row", white, {&Theme::selection}, 4.5},
        {"error text on its banner", &Theme::errorText, {banner}, 4.5},
        {"a menu item that deletes", &Theme::destructive, {panel}, 4.5},
        {"a marked menu item that deletes", [](const Theme& t) { return t.textOn(t.destructive()); },
         {&Theme::destructive}, 4.5},
        {"the add-pattern outline", &Theme::outline, {panel, well}, 3.0},
    };
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        Theme& theme = Theme::shared();
        theme.setAppearance(appearance);
        for (const auto& pair : pairs) {
            for (std::size_t i = 0; i < pair.backgrounds.size(); ++i) {
                // Each background is first drawn over the window background, so translucent
                // surfaces are measured as they appear; opaque ones come through unchanged.
                const QColor back = over(pair.backgrounds[i](theme), theme.background());
                // contrast() draws the foreground over that background as well, so translucent
                // text is measured as drawn.
                EXPECT_GE(contrast(pair.foreground(theme), back), pair.minimum)
                    << pair.what << " on background " << i << (theme.isDark() ? ", dark" : ", light");
            }
        }
    }
}

// The ring that marks the focused control stands out 3:1 from every surface a
// control sits on, in both appearances: the windows, cards, wells, the
// sidebar and the toolbar in the accent; a control's own accent fill or a
// selected row, where the accent would vanish, in a colour that does not.
TEST_F(ThemeTest, TheFocusRingStandsOutFromEverySurfaceAroundAControl)
{
    using Pick = std::function<QColor(const Theme&)>;
    const struct {
        const char* surface;
        Pick colour;
        // Tells whether the ring on this surface should be the accent itself.
        bool inAccent;
    } surfaces[] = {
        {"window", &Theme::background, true},
        {"card, dialog, menu", &Theme::panel, true},
        {"well", &Theme::well, true},
        {"change list", [](const Theme& t) { QColor c = t.well(); c.setAlphaF(0.5f); return over(c, t.panel()); }, true},
        {"sidebar", &Theme::sidebar, true},
        {"toolbar and menu bar", &Theme::chrome, true},
        {"selected row", &Theme::selection, false},
        {"accent fill", &Theme::accent, false},
    };
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        Theme& theme = Theme::shared();
        theme.setAppearance(appearance);
        for (const auto& surface : surfaces) {
            const QColor behind = surface.colour(theme);
            // The ring's colour depends on the surface behind it.
            const QColor ring = theme.focusRing(behind);
            const char* shown = theme.isDark() ? ", dark" : ", light";
            EXPECT_GE(contrast(ring, behind), Theme::focusRingContrast) << surface.surface << shown;
            // The ring equals the accent exactly on surfaces marked inAccent, and differs from it
            // on the selected row and the accent fill.
            EXPECT_EQ(ring == theme.accent(), surface.inAccent) << surface.surface << shown;
            // The theme's own contrast must agree with the local formula to within 0.01.
            EXPECT_NEAR(theme.contrast(ring, behind), contrast(ring, behind), 0.01) << surface.surface << shown;
        }
    }
    const Theme& theme = Theme::shared();
    // Checks both ends of the scale: 21 for black on white and 1 for a colour on itself.
    EXPECT_NEAR(theme.contrast(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(theme.contrast(theme.panel(), theme.panel()), 1.0, 0.001);
}

// The views bind to the palette, so a switch of appearance recolours the
// dots of the pair list, the stat tiles, the change rows and the history.
TEST_F(ThemeTest, TheViewsDotsFollowASwitchOfAppearance)
{
    QQmlEngine engine;
    engine.addImportPath("qrc:/");
    // Passed as a number among the initial properties.
    const int tone = static_cast<int>(DotTone::muted);
    const struct {
        const char* file;
        QVariantMap properties;
    } views[] = {
        {"StatusDot.qml", {{"tone", tone}}},
        {"StatTile.qml", {{"tone", tone}}},
        {"ChangeRow.qml", {{"tone", tone}, {"symbol", "trash.circle.fill"}}},
    };
    // Every colour drawn anywhere in the item's tree, at the 8 bits a channel
    // that text keeps.
    const std::function<QList<QRgb>(QQuickItem*)> colours = [&](QQuickItem* item) {
        QList<QRgb> found;
        const QVariant color = item->property("color");
        // Only values that convert to a colour count; the search also descends into every child
        // item.
        if (color.canConvert<QColor>()) found << color.value<QColor>().rgba();
        for (QQuickItem* child : item->childItems()) found << colours(child);
        return found;
    };
    Theme& theme = Theme::shared();
    for (const auto& view : views) {
        // Each view is built under light, and the same live object is checked again after the
        // switch.
        theme.setAppearance(Appearance::light);
        QQmlComponent component(&engine, QUrl(QString("qrc:/Kolvar/") + view.file));
        std::unique_ptr<QObject> object(component.createWithInitialProperties(view.properties));
        ASSERT_TRUE(object) << component.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(object.get());
        const QRgb light = theme.color(DotTone::muted).rgba();
        EXPECT_TRUE(colours(item).contains(light)) << view.file;

        theme.setAppearance(Appearance::dark);
        const QRgb dark = theme.color(DotTone::muted).rgba();
        // If the two tones matched, the checks below would prove nothing, so the test stops here.
        ASSERT_NE(light, dark);
        EXPECT_TRUE(colours(item).contains(dark)) << view.file << " keeps its light dot";
        // No trace of the light tone may remain anywhere in the tree.
        EXPECT_FALSE(colours(item).contains(light)) << view.file;
    }
}
