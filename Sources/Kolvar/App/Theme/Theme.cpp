#include "Theme/Theme.h"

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
QColor Theme::outline() const { return pick(QColor::fromRgbF(0, 0, 0, 0.45f), QColor::fromRgbF(1, 1, 1, 0.45f)); }

QColor Theme::text() const { return pick(QColor(29, 31, 32), QColor(236, 238, 238)); }
QColor Theme::secondaryText() const
{
    return pick(QColor::fromRgbF(0.11f, 0.12f, 0.13f, 0.66f), QColor::fromRgbF(0.93f, 0.94f, 0.94f, 0.66f));
}
QColor Theme::sidebar() const { return pick(QColor(236, 238, 238), QColor(33, 35, 36)); }
QColor Theme::chrome() const { return pick(QColor(250, 250, 250), QColor(40, 43, 44)); }
QColor Theme::selection() const { return pick(tealDeep(), QColor(31, 120, 112)); }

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
