/*
 * Keyboard tests for the QML views. Shown builds a component, from a file or inline QML, into a
 * shown and active window. shownRing searches an item's subtree for a visible focus ring. Each
 * test presses Tab, checks which item has active focus and that its ring shows, measures the
 * ring's contrast through Theme::contrast, and sends keys before reading properties back. AppShell
 * and Theme are shared instances, so tests that change them set them back at the end.
 */
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "KolvarApp/AppShell.h"
#include "Theme/Theme.h"

using namespace kolvar::app;

namespace {

// Builds `qml` (or the file at `url`) into a shown window.
struct Shown {
    // Declared before root, so root's object is destroyed first, while its engine still exists.
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;

    // With inline qml, url only names the data for setData; without it, the component loads from
    // url.
    explicit Shown(const QUrl& url, const QByteArray& qml = {})
    {
        // Adds the resource root to the import paths used for the modules the test QML imports.
        engine.addImportPath("qrc:/");
        QQmlComponent component(&engine);
        if (qml.isEmpty()) component.loadUrl(url);
        else component.setData(qml, url);
        root.reset(component.create());
        // On a failed create, the component's errors go into the failure message.
        EXPECT_TRUE(root) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(root.get());
        // A root that is not a QQuickWindow leaves window null, which every caller asserts
        // against.
        if (!window) return;
        window->show();
        window->requestActivate();
        // Waits for activation so the key presses that follow reach a focused window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
};

// The focus ring shown on `item` or inside it, if any.
QQuickItem* shownRing(QQuickItem* item)
{
    // Depth-first with the item itself checked first. QML-defined types carry a generated suffix
    // after their name, so a prefix match is used.
    if (QString(item->metaObject()->className()).startsWith("FocusRing") && item->isVisible()) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* ring = shownRing(child)) return ring;
    }
    return nullptr;
}

bool ringShown(QQuickItem* item) { return shownRing(item) != nullptr; }

}  // namespace

// Tab walks the settings window's appearance choices and switches with a
// ring on the focused one, Return picks an appearance (which the app draws
// in at once), Space and Return flip the switches, Escape closes the window.
TEST(KeyboardTest, TheSettingsWindowWorksFromTheKeyboard)
{
    // Brings the shared state to a known start (menu bar on, appearance system, start at login
    // off), which the key steps below depend on.
    AppShell& shell = AppShell::shared();
    shell.settings()->setShowMenuBar(true);
    shell.settings()->setAppearance("system");
    shell.setStartAtLogin(false);
    Shown settings(QUrl("qrc:/Kolvar/SettingsWindow.qml"));
    ASSERT_TRUE(settings.window);

    QQuickItem* focused = nullptr;
    // Three Tabs must land on the three appearance choices in this order, each showing its ring.
    for (const char* choice : {"appearance_system", "appearance_light", "appearance_dark"}) {
        QTest::keyClick(settings.window, Qt::Key_Tab);
        focused = settings.window->activeFocusItem();
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused->objectName(), choice);
        EXPECT_TRUE(ringShown(focused)) << choice;
    }
    // Return on the last focused choice, dark, must make dark the setting.
    QTest::keyClick(settings.window, Qt::Key_Return);
    EXPECT_EQ(shell.settings()->appearance(), "dark");

    QTest::keyClick(settings.window, Qt::Key_Tab);
    focused = settings.window->activeFocusItem();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->objectName(), "showMenuBarSwitch");
    EXPECT_TRUE(ringShown(focused));
    // Space flips the menu bar switch from its starting true to false.
    QTest::keyClick(settings.window, Qt::Key_Space);
    EXPECT_FALSE(shell.settings()->showMenuBar());

    QTest::keyClick(settings.window, Qt::Key_Tab);
    focused = settings.window->activeFocusItem();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->objectName(), "startAtLoginSwitch");
    EXPECT_TRUE(ringShown(focused));
    // Return flips the login switch too; both the shell's state and the switch's checked property
    // must follow.
    QTest::keyClick(settings.window, Qt::Key_Return);
    EXPECT_TRUE(shell.startAtLogin());
    EXPECT_TRUE(focused->property("checked").toBool());

    QTest::keyClick(settings.window, Qt::Key_Escape);
    EXPECT_FALSE(settings.window->isVisible());

    // Restores the shared state so later tests start from the same values.
    shell.setStartAtLogin(false);
    shell.settings()->setShowMenuBar(true);
    shell.settings()->setAppearance("system");
}

// Every kind of control the app draws takes the focus from Tab, shows it
// with a ring that stands out 3:1 from the surface around it in both
// appearances, and acts on Space, Return and the keypad's Enter.
TEST(KeyboardTest, EveryControlShowsItsFocusAndActsOnSpaceReturnAndEnter)
{
    // Each control is a QML snippet that adds one to window.presses whenever it acts.
    const struct {
        const char* what;
        const char* control;
    } controls[] = {
        {"button", "KolvarButton { text: \"Plain\"; onClicked: window.presses += 1 }"},
        {"prominent button", "KolvarButton { prominent: true; text: \"Sync\"; onClicked: window.presses += 1 }"},
        {"bordered button", "BorderedButton { text: \"Compare\"; onClicked: window.presses += 1 }"},
        {"folder tile", "FolderTile { width: 200; height: 90; role: \"Source\"; onChooseRequested: window.presses += 1 }"},
        {"mode card", "ModeCard { width: 200; onClicked: window.presses += 1 }"},
        {"switch", "KolvarSwitch { onToggled: window.presses += 1 }"},
        {"pattern's remove button", "PatternChip { pattern: \"*.tmp\"; onRemoveRequested: window.presses += 1 }"},
    };
    // Both appearances are tried, since ring contrast depends on the theme's colours.
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        Theme::shared().setAppearance(appearance);
        for (const auto& c : controls) {
            // The snippet goes inside the Item, and the trailing "}\n}" closes the Item and then
            // the Window.
            const QByteArray qml = QByteArray(R"(
                import QtQuick
                import Kolvar
                Window {
                    id: window
                    width: 400; height: 200
                    color: Theme.background
                    property int presses: 0
                    Item { x: 20; y: 20; width: 360; height: 160; )") + c.control + "}\n}";
            Shown view(QUrl("qrc:/KeyboardTest.qml"), qml);
            ASSERT_TRUE(view.window) << c.what;
            QTest::keyClick(view.window, Qt::Key_Tab);
            QQuickItem* focused = view.window->activeFocusItem();
            ASSERT_TRUE(focused) << c.what;
            const QQuickItem* ring = shownRing(focused);
            ASSERT_TRUE(ring) << c.what << " shows no ring";
            // The ring's border colour is measured against the colour the ring records as behind
            // it, and must reach 3:1.
            const QColor drawn = ring->property("border").value<QObject*>()->property("color").value<QColor>();
            EXPECT_GE(Theme::shared().contrast(drawn, ring->property("behind").value<QColor>()), 3.0) << c.what;
            // Space, Return and Enter each must act once, so presses ends at exactly 3.
            for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(view.window, key);
            EXPECT_EQ(view.root->property("presses").toInt(), 3) << c.what << (Theme::shared().isDark() ? ", dark" : "");
        }
    }
    // Puts the shared theme back to light for later tests.
    Theme::shared().setAppearance(Appearance::light);
}

// A menu opened from the keyboard: the arrow keys walk its items, marked so
// that the mark stands out 3:1 from the menu, and Return, Enter or Space
// choose one. Escape closes it, and the focus goes back to where it was.
TEST(KeyboardTest, MenusWorkFromTheKeyboard)
{
    Shown view(QUrl("qrc:/MenuTest.qml"), R"(
        import QtQuick
        import QtQuick.Controls.Basic
        import Kolvar
        ApplicationWindow {
            width: 400; height: 300
            property string chosen
            property alias menu: menu
            property alias opener: opener
            KolvarButton {
                id: opener
                objectName: "opener"
                text: "More"
                onClicked: menu.popup(opener, 0, opener.height)
                KolvarMenu {
                    id: menu
                    KolvarMenuItem { objectName: "first"; text: "First"; onTriggered: chosen += "1" }
                    KolvarMenuItem { objectName: "second"; text: "Second"; onTriggered: chosen += "2" }
                }
            }
        })");
    ASSERT_TRUE(view.window);
    QObject* menu = view.root->property("menu").value<QObject*>();
    // Space on the focused opener clicks it, which pops the menu up below it; then waits up to 3 s
    // for opened.
    const auto open = [&] {
        QTest::keyClick(view.window, Qt::Key_Space);
        return QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 3000);
    };
    QTest::keyClick(view.window, Qt::Key_Tab);
    ASSERT_EQ(view.window->activeFocusItem()->objectName(), "opener");
    // Three rounds, one per choosing key, all starting from the opener, so each round needs focus
    // to come back.
    for (Qt::Key choose : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        ASSERT_TRUE(open()) << "the menu did not open from the keyboard";
        // Two Down presses must end on the second item, which has to be both focused and
        // highlighted.
        QTest::keyClick(view.window, Qt::Key_Down);
        QTest::keyClick(view.window, Qt::Key_Down);
        QQuickItem* marked = view.window->activeFocusItem();
        ASSERT_TRUE(marked);
        EXPECT_EQ(marked->objectName(), "second");
        EXPECT_TRUE(marked->property("highlighted").toBool());
        const QColor mark = marked->property("background").value<QQuickItem*>()->property("color").value<QColor>();
        // The highlight is measured against the theme's panel colour and must reach 3:1.
        EXPECT_GE(Theme::shared().contrast(mark, Theme::shared().panel()), 3.0);
        QTest::keyClick(view.window, choose);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 3000));
        // Focus back on the opener is also what lets the next round's Space reopen the menu.
        EXPECT_EQ(view.window->activeFocusItem()->objectName(), "opener") << "the focus did not come back";
    }
    // One "2" per round: the second item was triggered once by each of the three keys.
    EXPECT_EQ(view.root->property("chosen").toString(), "222");
    ASSERT_TRUE(open());
    // Escape closes without choosing, so chosen stays "222" and focus returns to the opener.
    QTest::keyClick(view.window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 3000));
    EXPECT_EQ(view.root->property("chosen").toString(), "222");
    EXPECT_EQ(view.window->activeFocusItem()->objectName(), "opener");
}

// Escape closes the alert that asks before a sync moves items to the Trash.
TEST(KeyboardTest, EscapeClosesTheAlert)
{
    Shown view(QUrl("qrc:/AlertTest.qml"), R"(
        import QtQuick
        import QtQuick.Controls.Basic
        import Kolvar
        ApplicationWindow {
            width: 600; height: 400
            property alias alert: alert
            ConfirmRemovalsDialog { id: alert; heading: "Sync?"; message: "Items go to the Trash." }
        })");
    ASSERT_TRUE(view.window);
    QObject* alert = view.root->property("alert").value<QObject*>();
    ASSERT_TRUE(alert);
    // The alert is reached only as a QObject, so open is called by name through the meta-object.
    QMetaObject::invokeMethod(alert, "open");
    // QTRY polls until the condition holds or 3000 ms pass, which lets the popup's opening finish.
    QTRY_VERIFY_WITH_TIMEOUT(alert->property("opened").toBool(), 3000);
    QTest::keyClick(view.window, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!alert->property("visible").toBool(), 3000);
}

// Every attached tooltip is the app's own, and none shows while a dialog is
// open.
TEST(ToolTipTest, TooltipsAreTheAppsAndHideWhileADialogIsOpen)
{
    Shown view(QUrl("qrc:/ToolTipTest.qml"), R"(
        import QtQuick
        import QtQuick.Controls.Basic
        import Kolvar
        Window {
            width: 300; height: 200
            readonly property QtObject tip: button.ToolTip.toolTip
            KolvarButton {
                id: button
                y: 80
                text: "Sync All"
                ToolTip.text: "Sync every pair now"
                ToolTip.visible: true
            }
        })");
    ASSERT_TRUE(view.window);
    // The window exposes the button's attached ToolTip object as a property the test can reach.
    QObject* tip = view.root->property("tip").value<QObject*>();
    ASSERT_TRUE(tip);
    QTRY_VERIFY_WITH_TIMEOUT(tip->property("visible").toBool(), 3000);
    // QML-declared types have class names of the form Name_QMLTYPE_n, so this tells a QML-defined
    // ToolTip apart from the C++ one.
    EXPECT_TRUE(QString(tip->metaObject()->className()).startsWith("ToolTip_QMLTYPE"))
        << tip->metaObject()->className();
    EXPECT_EQ(tip->property("opacity").toReal(), 1.0);

    // Opacity is read right after each call with no event processing, so the tooltip must follow
    // the dialog flag at once.
    AppShell::shared().setDialogOpen(true);
    EXPECT_EQ(tip->property("opacity").toReal(), 0.0);
    AppShell::shared().setDialogOpen(false);
    EXPECT_EQ(tip->property("opacity").toReal(), 1.0);
}
