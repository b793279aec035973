#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "AppModel.h"
#include "KolvarApp/SyncNotifier.h"

using namespace kolvar;
using namespace kolvar::app;

namespace {

// Stands in for the desktop's notification server on the test's bus.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString summary;
        QString body;
        QStringList actions;
    };
    QList<Shown> shown;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int)
    {
        shown.append({summary, body, actions});
        return 40 + shown.size();
    }
};

}  // namespace

// An automatic run that fails reaches the desktop's notifications, named
// after its pair; clicking the notification selects the pair and asks for
// the main window. Runs under dbus-run-session (ctest
// KolvarAppNotifications); without a session bus there is nothing to test.
TEST(NotificationServerTest, AFailedAutomaticRunIsNotifiedAndClickingOpensThePair)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    NotificationServer server;
    ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));

    QTemporaryDir folder;
    AppModel::Options options;
    options.supportDir = folder.filePath("support");
    AppModel model(options);
    const QUuid other = model.addPair();
    const QUuid broken = model.addPair(folder.filePath("gone"), folder.path());
    model.setName(broken.toString(QUuid::WithoutBraces).toUpper(), "Photos");
    model.setSelection(other);
    SyncNotifier notifier(model);
    QSignalSpy opened(&notifier, &SyncNotifier::pairOpened);

    QSignalSpy finished(&model, &AppModel::syncFinished);
    ASSERT_TRUE(model.sync(broken, AppModel::manualTrigger));  // the user is looking: no notice
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
    ASSERT_TRUE(model.sync(broken, AppModel::scheduleTrigger));
    QTRY_COMPARE_WITH_TIMEOUT(server.shown.size(), 1, 5000);
    EXPECT_EQ(server.shown[0].summary, "Photos: sync failed");
    EXPECT_FALSE(server.shown[0].body.isEmpty());
    EXPECT_TRUE(server.shown[0].actions.contains("default"));

    QDBusMessage click = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                    "org.freedesktop.Notifications", "ActionInvoked");
    click << uint(41) << QString("default");
    bus.send(click);
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 5000);
    EXPECT_EQ(opened[0][0].value<QUuid>(), broken);
    EXPECT_EQ(model.selection(), broken);

    bus.unregisterObject("/org/freedesktop/Notifications");
    bus.unregisterService("org.freedesktop.Notifications");
}

// Where no notification server runs, a failing automatic run still ends
// normally and nothing else changes.
TEST(NotificationServerTest, NoServerIsHarmless)
{
    QTemporaryDir folder;
    AppModel::Options options;
    options.supportDir = folder.filePath("support");
    AppModel model(options);
    const QUuid broken = model.addPair(folder.filePath("gone"), folder.path());
    SyncNotifier notifier(model);
    QSignalSpy finished(&model, &AppModel::syncFinished);
    ASSERT_TRUE(model.sync(broken, AppModel::changesTrigger));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
    QTest::qWait(100);
    EXPECT_EQ(model.selection(), broken);
}

#include "NotificationTests.moc"
