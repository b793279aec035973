#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "KolvarApp/AppShell.h"

using namespace kolvar::app;

namespace {

// Builds `qml` (or the file at `url`) into a shown window.
struct Shown {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;

    explicit Shown(const QUrl& url, const QByteArray& qml = {})
    {
        engine.addImportPath("qrc:/");
        QQmlComponent component(&engine);
        if (qml.isEmpty()) component.loadUrl(url);
        else component.setData(qml, url);
        root.reset(component.create());
        EXPECT_TRUE(root) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(root.get());
        if (!window) return;
        window->show();
        window->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
};

bool ringShown(QQuickItem* item)
{
    if (QString(item->metaObject()->className()).startsWith("FocusRing") && item->isVisible()) return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), ringShown);
}

}  // namespace

// Tab walks the settings window's appearance choices and switches with a
// ring on the focused one, Return picks an appearance (which the app draws
// in at once), Space and Return flip the switches, Escape closes the window.
TEST(KeyboardTest, TheSettingsWindowWorksFromTheKeyboard)
{
    AppShell& shell = AppShell::shared();
    shell.settings()->setShowMenuBar(true);
    shell.settings()->setAppearance("system");
    shell.setStartAtLogin(false);
    Shown settings(QUrl("qrc:/Kolvar/SettingsWindow.qml"));
    ASSERT_TRUE(settings.window);

    QQuickItem* focused = nullptr;
    for (const char* choice : {"appearance_system", "appearance_light", "appearance_dark"}) {
        QTest::keyClick(settings.window, Qt::Key_Tab);
        focused = settings.window->activeFocusItem();
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused->objectName(), choice);
        EXPECT_TRUE(ringShown(focused)) << choice;
    }
    QTest::keyClick(settings.window, Qt::Key_Return);
    EXPECT_EQ(shell.settings()->appearance(), "dark");

    QTest::keyClick(settings.window, Qt::Key_Tab);
    focused = settings.window->activeFocusItem();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->objectName(), "showMenuBarSwitch");
    EXPECT_TRUE(ringShown(focused));
    QTest::keyClick(settings.window, Qt::Key_Space);
    EXPECT_FALSE(shell.settings()->showMenuBar());

    QTest::keyClick(settings.window, Qt::Key_Tab);
    focused = settings.window->activeFocusItem();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->objectName(), "startAtLoginSwitch");
    EXPECT_TRUE(ringShown(focused));
    QTest::keyClick(settings.window, Qt::Key_Return);
    EXPECT_TRUE(shell.startAtLogin());
    EXPECT_TRUE(focused->property("checked").toBool());

    QTest::keyClick(settings.window, Qt::Key_Escape);
    EXPECT_FALSE(settings.window->isVisible());

    shell.setStartAtLogin(false);
    shell.settings()->setShowMenuBar(true);
    shell.settings()->setAppearance("system");
}

// The app's buttons take the focus from Tab and act on Space and Return.
TEST(KeyboardTest, ButtonsActOnSpaceAndReturn)
{
    Shown view(QUrl("qrc:/KeyboardTest.qml"), R"(
        import QtQuick
        import Kolvar
        Window {
            width: 300; height: 100
            property int presses: 0
            Row {
                KolvarButton { objectName: "plain"; text: "Plain"; onClicked: presses += 1 }
                BorderedButton { objectName: "bordered"; text: "Bordered"; onClicked: presses += 10 }
            }
        })");
    ASSERT_TRUE(view.window);
    for (const char* name : {"plain", "bordered"}) {
        QTest::keyClick(view.window, Qt::Key_Tab);
        QQuickItem* focused = view.window->activeFocusItem();
        ASSERT_TRUE(focused) << name;
        EXPECT_EQ(focused->objectName(), name);
        EXPECT_TRUE(ringShown(focused)) << name;
        QTest::keyClick(view.window, Qt::Key_Space);
        QTest::keyClick(view.window, Qt::Key_Return);
    }
    EXPECT_EQ(view.root->property("presses").toInt(), 22);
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
    QMetaObject::invokeMethod(alert, "open");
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
    QObject* tip = view.root->property("tip").value<QObject*>();
    ASSERT_TRUE(tip);
    QTRY_VERIFY_WITH_TIMEOUT(tip->property("visible").toBool(), 3000);
    EXPECT_TRUE(QString(tip->metaObject()->className()).startsWith("ToolTip_QMLTYPE"))
        << tip->metaObject()->className();
    EXPECT_EQ(tip->property("opacity").toReal(), 1.0);

    AppShell::shared().setDialogOpen(true);
    EXPECT_EQ(tip->property("opacity").toReal(), 0.0);
    AppShell::shared().setDialogOpen(false);
    EXPECT_EQ(tip->property("opacity").toReal(), 1.0);
}
