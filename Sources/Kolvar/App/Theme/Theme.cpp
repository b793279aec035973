#include "Theme/Theme.h"

#include <algorithm>
#include <cmath>

namespace kolvar::app {

Theme& Theme::shared()
{
    static Theme* theme = new Theme;  // lives as long as the process
    return *theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*)
{
    QJSEngine::setObjectOwnership(&shared(), QJSEngine::CppOwnership);
    return &shared();
}

QColor Theme::dynamic(const QColor& light, const QColor& dark, Appearance appearance)
{
    return appearance == Appearance::dark ? dark : light;
}

void Theme::setAppearance(Appearance appearance)
{
    if (appearance == appearance_) return;
    appearance_ = appearance;
    emit appearanceChanged();
}

// The light accent is the deep teal: the plain teal is too pale for text on
// the light backgrounds and for white text on it.
QColor Theme::accent() const { return pick(tealDeep(), tealBright()); }
QColor Theme::background() const { return pick(QColor(245, 246, 246), QColor(26, 28, 29)); }
QColor Theme::panel() const { return pick(QColor(Qt::white), QColor(36, 39, 40)); }
QColor Theme::well() const { return pick(QColor(240, 242, 242), QColor(44, 48, 49)); }
QColor Theme::hairline() const { return pick(QColor::fromRgbF(0, 0, 0, 0.08f), QColor::fromRgbF(1, 1, 1, 0.08f)); }
QColor Theme::added() const { return pick(QColor(47, 158, 91), QColor(76, 194, 124)); }
QColor Theme::removed() const { return pick(QColor(217, 130, 43), QColor(240, 160, 75)); }
QColor Theme::conflict() const { return pick(QColor(201, 162, 39), QColor(230, 193, 77)); }
// White is too faint on the bright dark-mode accent; the dark background's
// colour reads well on it.
QColor Theme::onAccent() const { return pick(QColor(Qt::white), QColor(26, 28, 29)); }
QColor Theme::errorBanner() const
{
    QColor banner = removed();
    banner.setAlphaF(0.1f);
    return banner;
}
// The light orange is too pale for text on its own banner.
QColor Theme::errorText() const { return pick(QColor(150, 75, 0), removed()); }
// The light red is too dark to read on the dark menus.
QColor Theme::destructive() const { return pick(QColor(217, 59, 48), QColor(255, 105, 97)); }
QColor Theme::scrim() const { return pick(QColor::fromRgbF(0, 0, 0, 0.25f), QColor::fromRgbF(0, 0, 0, 0.55f)); }
QColor Theme::outline() const { return pick(QColor::fromRgbF(0, 0, 0, 0.45f), QColor::fromRgbF(1, 1, 1, 0.45f)); }

QColor Theme::text() const { return pick(QColor(29, 31, 32), QColor(236, 238, 238)); }
QColor Theme::secondaryText() const
{
    return pick(QColor::fromRgbF(0.11f, 0.12f, 0.13f, 0.66f), QColor::fromRgbF(0.93f, 0.94f, 0.94f, 0.66f));
}
QColor Theme::sidebar() const { return pick(QColor(236, 238, 238), QColor(33, 35, 36)); }
QColor Theme::chrome() const { return pick(QColor(250, 250, 250), QColor(40, 43, 44)); }
QColor Theme::selection() const { return pick(tealDeep(), QColor(31, 120, 112)); }

namespace {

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
    const double alpha = color.alphaF();
    const auto mix = [alpha](double top, double bottom) { return static_cast<float>(top * alpha + bottom * (1 - alpha)); };
    return QColor::fromRgbF(mix(color.redF(), below.redF()), mix(color.greenF(), below.greenF()),
                            mix(color.blueF(), below.blueF()));
}

}  // namespace

double Theme::contrast(const QColor& foreground, const QColor& surface) const
{
    const QColor below = over(surface, background());
    const double a = luminance(over(foreground, below));
    const double b = luminance(below);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor Theme::focusRing(const QColor& behind) const
{
    for (const QColor& candidate : {accent(), text()}) {
        if (contrast(candidate, behind) >= focusRingContrast) return candidate;
    }
    const QColor black(Qt::black), white(Qt::white);
    return contrast(black, behind) >= contrast(white, behind) ? black : white;
}

QColor Theme::textOn(const QColor& fill) const
{
    if (contrast(onAccent(), fill) >= 4.5) return onAccent();
    // White, or the light appearance's text colour.
    const QColor white(Qt::white), ink(29, 31, 32);
    return contrast(white, fill) >= contrast(ink, fill) ? white : ink;
}

QColor Theme::color(DotTone tone) const
{
    switch (tone) {
    case DotTone::accent: return accent();
    case DotTone::removed: return removed();
    case DotTone::added: return added();
    case DotTone::conflict: return conflict();
    case DotTone::muted: {
        QColor muted = secondaryText();
        muted.setAlphaF(muted.alphaF() * 0.4f);
        return muted;
    }
    }
    return accent();
}

QList<QColor> Theme::dotColors() const
{
    QList<QColor> colors;
    for (DotTone tone : {DotTone::accent, DotTone::removed, DotTone::muted, DotTone::added, DotTone::conflict}) {
        colors.append(color(tone));
    }
    return colors;
}

}  // namespace kolvar::app
