/*
 * Tests the app's settings, the single-instance guard and the file manager's fallback folder.
 * AppSettings is written through one object and read back through another on the same ini file in
 * a temporary folder, as a later launch would read it. SingleInstance is claimed on a socket path
 * in a temporary folder. A second claimant runs on its own thread while the test pumps the event
 * loop so that the first can answer it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "KolvarApp/AppSettings.h"
#include "KolvarApp/FileManager.h"
#include "KolvarApp/SingleInstance.h"

using namespace kolvar::app;

TEST(AppSettingsTest, ClosingTheMainWindowQuitsOnlyWhenTheTrayIsOffOrMissing)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("settings.ini");
    struct Case {
        const char* what;
        std::optional<bool> stored;
        bool trayAvailable;
        bool quits;
    };
    // A value never stored reads as true. With no tray, closing the window always quits; with a
    // tray, it quits only when the stored value is false.
    const Case cases[] = {
        {"never stored", std::nullopt, true, false},
        {"switched off", false, true, true},
        {"switched on again", true, true, false},
        {"no tray on this desktop", std::nullopt, false, true},
        {"no tray, though wanted", true, false, true},
    };
    for (const Case& c : cases) {
        // Removed first so each case starts from nothing stored, not from the previous case's
        // value.
        QFile::remove(path);
        {
            // The writer goes out of scope before the reader is made, as between two launches.
            AppSettings writer(path);
            if (c.stored) writer.setShowMenuBar(*c.stored);
        }
        const AppSettings settings(path);  // what a later launch reads
        EXPECT_EQ(settings.showMenuBar(), c.stored.value_or(true)) << c.what;
        EXPECT_EQ(settings.quitsWhenMainWindowCloses(c.trayAvailable), c.quits) << c.what;
    }
}

TEST(AppSettingsTest, NotifiesWhenTheSettingChanges)
{
    QTemporaryDir folder;
    AppSettings settings(folder.filePath("settings.ini"));
    QSignalSpy changed(&settings, &AppSettings::showMenuBarChanged);
    settings.setShowMenuBar(false);
    settings.setShowMenuBar(false);
    settings.setShowMenuBar(true);
    // Two signals: setting false again emits nothing.
    EXPECT_EQ(changed.count(), 2);
}

// The appearance chosen in the settings is kept for the next launch and
// decides over the desktop's; "System" follows the desktop.
TEST(AppSettingsTest, TheAppearanceChoiceIsStoredAndDecides)
{
    using kolvar::app::Appearance;
    QTemporaryDir folder;
    const QString path = folder.filePath("settings.ini");
    {
        AppSettings fresh(path);
        EXPECT_EQ(fresh.appearance(), "system");
        QSignalSpy changed(&fresh, &AppSettings::appearanceChanged);
        fresh.setAppearance("dark");
        fresh.setAppearance("dark");
        // An unknown choice is refused without a signal, so dark stays stored.
        fresh.setAppearance("purple");
        EXPECT_EQ(changed.count(), 1);
    }
    EXPECT_EQ(AppSettings(path).appearance(), "dark");
    struct Case {
        QString choice;
        Appearance desktop;
        Appearance applied;
    };
    // Only "system" defers to the desktop, passing on even the other appearance; "light" and
    // "dark" override it.
    const Case cases[] = {
        {"system", Appearance::dark, Appearance::dark},   {"system", Appearance::light, Appearance::light},
        {"light", Appearance::dark, Appearance::light},   {"dark", Appearance::light, Appearance::dark},
        {"dark", Appearance::other, Appearance::dark},    {"system", Appearance::other, Appearance::other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppSettings::applied(c.choice, c.desktop), c.applied) << c.choice.toStdString();
    // Each choice needs a label at the same position.
    EXPECT_EQ(AppSettings::appearanceChoices().size(), AppSettings::appearanceLabels().size());
}

TEST(SingleInstanceTest, ASecondLaunchRaisesTheFirst)
{
    QTemporaryDir folder;
    const QString socket = folder.filePath("kolvar.sock");
    SingleInstance first(socket);
    ASSERT_TRUE(first.claim());
    QSignalSpy raised(&first, &SingleInstance::activationRequested);

    // The second process would block in claim(); here both live in one, so
    // the first one's server has to run while the second asks.
    std::atomic<bool> secondClaimed{true};
    // The flag starts true, so it only turns false if the second claim ran and was refused.
    std::thread second([&] {
        SingleInstance other(socket);
        secondClaimed = other.claim();
    });
    QElapsedTimer timer;
    timer.start();
    while (raised.isEmpty() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second.join();
    EXPECT_FALSE(secondClaimed);
    EXPECT_EQ(raised.count(), 1);
}

TEST(SingleInstanceTest, ALeftoverSocketFileDoesNotBlockTheNextLaunch)
{
    QTemporaryDir folder;
    const QString socket = folder.filePath("kolvar.sock");
    QFile leftover(socket);
    // A plain file at the socket path, as an earlier run could leave.
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    SingleInstance instance(socket);
    EXPECT_TRUE(instance.claim());
}

TEST(FileManagerTest, FallsBackToTheFolderThatHoldsTheItem)
{
    // With or without a trailing slash, the fallback is the item's parent folder.
    EXPECT_EQ(FileManager::fallbackFolder("/home/ann/Photos"), QUrl::fromLocalFile("/home/ann"));
    EXPECT_EQ(FileManager::fallbackFolder("/home/ann/Photos/"), QUrl::fromLocalFile("/home/ann"));
}
