#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

#include "Theme/Appearance.h"
#include "Theme/DotTone.h"

namespace kolvar::app {

// The palette: four fixed brand colours and the interface colours, each with
// a light and a dark variant. One instance per process, made on first use
// (thread-safe) and handed to QML with C++ ownership; `appearance` picks the
// variants, and every colour property notifies when it changes.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ isDark WRITE setDark NOTIFY appearanceChanged)

    Q_PROPERTY(QColor tealDeep READ tealDeep CONSTANT)
    Q_PROPERTY(QColor teal READ teal CONSTANT)
    Q_PROPERTY(QColor tealBright READ tealBright CONSTANT)
    Q_PROPERTY(QColor foam READ foam CONSTANT)

    Q_PROPERTY(QColor accent READ accent NOTIFY appearanceChanged)
    Q_PROPERTY(QColor background READ background NOTIFY appearanceChanged)
    Q_PROPERTY(QColor panel READ panel NOTIFY appearanceChanged)
    Q_PROPERTY(QColor well READ well NOTIFY appearanceChanged)
    Q_PROPERTY(QColor hairline READ hairline NOTIFY appearanceChanged)
    Q_PROPERTY(QColor added READ added NOTIFY appearanceChanged)
    Q_PROPERTY(QColor updated READ updated NOTIFY appearanceChanged)
    Q_PROPERTY(QColor removed READ removed NOTIFY appearanceChanged)
    Q_PROPERTY(QColor conflict READ conflict NOTIFY appearanceChanged)
    // Text and symbols drawn on an accent fill (a prominent button, the
    // flow connector's disc, a selected mode).
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY appearanceChanged)
    // The error banner's fill and its text.
    Q_PROPERTY(QColor errorBanner READ errorBanner NOTIFY appearanceChanged)
    Q_PROPERTY(QColor errorText READ errorText NOTIFY appearanceChanged)
    // The outline of a control with no fill of its own, such as the
    // add-pattern field.
    Q_PROPERTY(QColor outline READ outline NOTIFY appearanceChanged)
    // The shade laid over a window while a dialog asks its question: in the
    // dark appearance deeper, so that the dialog's panel stands apart from
    // the cards around it.
    Q_PROPERTY(QColor scrim READ scrim NOTIFY appearanceChanged)
    // The text of a menu item that deletes (Delete Pair…), and its fill
    // while the item is marked.
    Q_PROPERTY(QColor destructive READ destructive NOTIFY appearanceChanged)
    // The colour of each DotTone, by its value, in the current appearance:
    // a binding to it follows a switch of appearance.
    Q_PROPERTY(QList<QColor> dotColors READ dotColors NOTIFY appearanceChanged)

    // Stand-ins for the desktop's text and chrome colours, fixed so the look
    // does not vary between machines.
    Q_PROPERTY(QColor text READ text NOTIFY appearanceChanged)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY appearanceChanged)
    Q_PROPERTY(QColor sidebar READ sidebar NOTIFY appearanceChanged)
    Q_PROPERTY(QColor chrome READ chrome NOTIFY appearanceChanged)
    Q_PROPERTY(QColor selection READ selection NOTIFY appearanceChanged)

public:
    static Theme& shared();
    static Theme* create(QQmlEngine*, QJSEngine*);

    // The variant a colour takes when drawn in `appearance`: dark in the dark
    // appearance, light in every other.
    static QColor dynamic(const QColor& light, const QColor& dark, Appearance appearance);

    Appearance appearance() const { return appearance_; }
    void setAppearance(Appearance appearance);
    bool isDark() const { return appearance_ == Appearance::dark; }
    void setDark(bool dark) { setAppearance(dark ? Appearance::dark : Appearance::light); }

    static QColor tealDeep() { return QColor(23, 113, 106); }
    static QColor teal() { return QColor(31, 138, 128); }
    static QColor tealBright() { return QColor(63, 184, 169); }
    static QColor foam() { return QColor(191, 237, 230); }

    QColor accent() const;
    QColor background() const;
    QColor panel() const;
    QColor well() const;
    QColor hairline() const;
    QColor added() const;
    QColor updated() const { return accent(); }
    QColor removed() const;
    QColor conflict() const;
    QColor onAccent() const;
    QColor errorBanner() const;
    QColor errorText() const;
    QColor outline() const;
    QColor scrim() const;
    QColor destructive() const;

    QColor text() const;
    QColor secondaryText() const;
    QColor sidebar() const;
    QColor chrome() const;
    QColor selection() const;

    QColor color(DotTone tone) const;
    QList<QColor> dotColors() const;
    // The colour of a status dot; `tone` is a DotTone as the pair list gives
    // it. A QML binding to this call is not re-evaluated when the appearance
    // changes: views bind to dotColors instead.
    Q_INVOKABLE QColor dotColor(int tone) const { return color(static_cast<DotTone>(tone)); }

    // How far apart two colours stand, as the accessibility guidelines
    // measure it: 1 (the same) to 21 (black on white). `foreground` may be
    // translucent: it is taken as drawn over `surface`, and a translucent
    // `surface` as drawn over this appearance's window background.
    double contrast(const QColor& foreground, const QColor& surface) const;
    // The least contrast a focus ring keeps against the surface around it.
    static constexpr double focusRingContrast = 3.0;
    // The colour of the ring around the control that has the keyboard focus,
    // drawn on `behind`, the surface around the control: the accent where it
    // stands out from that surface by focusRingContrast, else the text
    // colour, else whichever of black and white stands out more. A ring is
    // drawn with a gap of `behind` between it and the control, so it stands
    // apart from a control filled with the accent too.
    Q_INVOKABLE QColor focusRing(const QColor& behind) const;
    // The colour of text and symbols on a button filled with `fill`:
    // onAccent where it reads at 4.5:1, else whichever of white and the
    // light appearance's text colour stands out more (dark text on the light
    // orange of a button that removes).
    Q_INVOKABLE QColor textOn(const QColor& fill) const;

signals:
    void appearanceChanged();

private:
    Theme() = default;
    QColor pick(const QColor& light, const QColor& dark) const { return dynamic(light, dark, appearance_); }

    Appearance appearance_ = Appearance::light;
};

}  // namespace kolvar::app
