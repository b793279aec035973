// Pictures of every window of the app in the light and the dark appearance,
// for looking at the app without a desktop:
//   kolvar-screenshots OUTPUT_FOLDER
// Run it under xvfb-run with XDG_DATA_HOME and XDG_CONFIG_HOME pointing at
// an empty temporary folder (make screenshots does): it seeds the store
// there with pairs in every state, through the model itself.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <functional>

#include "AppModel.h"
#include "ContentView/PairRowModel.h"
#include "KolvarApp/AppShell.h"
#include "KolvarApp/ControlsStyle.h"
#include "KolvarApp/Fonts.h"
#include "Theme/Theme.h"
#include "Tools/PausingFileSystem.h"

Q_IMPORT_QML_PLUGIN(KolvarPlugin)

using namespace kolvar;
using namespace kolvar::app;

namespace {

// Says that another process owns the stored pairs, as the model does while
// the command line tool's daemon runs, for the picture of the notice.
class StoreOwnerStandIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool storeOwned READ storeOwned NOTIFY storeOwnerChanged)
    Q_PROPERTY(QString storeOwnerNotice READ storeOwnerNotice NOTIFY storeOwnerChanged)
public:
    bool storeOwned() const { return owned_; }
    QString storeOwnerNotice() const
    {
        return QStringLiteral("kolvar-cli daemon is running and owns your pairs. Stop it to change them here.");
    }
    void setOwned(bool owned)
    {
        owned_ = owned;
        emit storeOwnerChanged();
    }
signals:
    void storeOwnerChanged();

private:
    bool owned_ = false;
};

void wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits up to ten seconds for `done`.
bool waitFor(const std::function<bool()>& done)
{
    for (int step = 0; step < 200 && !done(); ++step) wait(50);
    return done();
}

// Brings `shown` to the front for keys to reach it, and says so when it
// does not get there: the shots after it may then show it unfocused.
void activate(QWindow* shown)
{
    shown->requestActivate();
    if (!QTest::qWaitForWindowActive(shown))
        std::fprintf(stderr, "kolvar-screenshots: \"%s\" did not become the active window\n", qPrintable(shown->title()));
}

// The window titled `title`; "Kolvar" stands for the main window, whose
// title follows the pair on its screen.
QQuickWindow* window(const QString& title)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        const bool named = title == "Kolvar" ? window->objectName() == "mainWindow" : window->title() == title;
        if (named && window->isVisible()) return qobject_cast<QQuickWindow*>(window);
    }
    return nullptr;
}

bool save(const QString& folder, const QString& title, const QString& name)
{
    wait(400);  // animations settle, the scene graph renders
    QQuickWindow* shown = window(title);
    const QString path = folder + QLatin1Char('/') + name + (Theme::shared().isDark() ? "-dark" : "-light") + ".png";
    if (!shown || !shown->grabWindow().save(path)) {
        std::fprintf(stderr, "kolvar-screenshots: no picture of \"%s\" for %s\n", qPrintable(title), qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

void writeFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(size, 'k'));
}

// The pairs of the main window's picture, one in each state; the folders
// live beside the store.
void seed(AppModel& model, const QString& root)
{
    const auto add = [&](const QString& name, const QString& left, const QString& right) {
        const QUuid id = model.addPair(left, right);
        model.update(id, [&](SyncPair& pair) { pair.name = name; });
        return id;
    };

    // Comparing: the scan of this source waits.
    QDir().mkpath(root + "/Photos");
    QDir().mkpath(root + "/Photos Backup");
    add("Photos", root + "/Photos", root + "/Photos Backup");

    // Syncing: the second of two copies waits, 60% of the bytes done.
    writeFile(root + "/Documents/a.bin", 600);
    writeFile(root + "/Documents/b.bin", 400);
    QDir().mkpath(root + "/Documents Mirror");
    const QUuid syncing = add("Documents", root + "/Documents", root + "/Documents Mirror");

    // Needs attention: the source folder is gone.
    QDir().mkpath(root + "/Music Copy");
    add("Music", root + "/Music", root + "/Music Copy");

    // Changes waiting.
    for (int i = 0; i < 12; ++i) writeFile(root + QString("/Projects/file%1.txt").arg(i), 100 + i);
    QDir().mkpath(root + "/Projects Backup");
    const QUuid waiting = add("Projects", root + "/Projects", root + "/Projects Backup");
    model.update(waiting, [](SyncPair& pair) { pair.mode = SyncMode::update; });

    // Even, last synced two hours ago.
    writeFile(root + "/Notes/todo.md", 10);
    writeFile(root + "/Notes Laptop/todo.md", 10);
    const QUuid even = add("Notes", root + "/Notes", root + "/Notes Laptop");
    model.update(even, [](SyncPair& pair) {
        pair.mode = SyncMode::twoWay;
        pair.lastSync = QDateTime::currentMSecsSinceEpoch() / 1000.0 - 2 * 3600;
    });

    // No folders chosen yet.
    model.addPair();

    model.start();  // previews every pair with both folders
    waitFor([&] { return !model.state(syncing).isBusy(); });
    model.sync(syncing, AppModel::manualTrigger);
    model.setSelection(syncing);
}

// A two-way pair whose plan holds every kind of change: synced once for a
// baseline, then changed on both sides (one file on both: a conflict). Made
// before the paused runs take the model's threads.
QUuid seedEveryKindOfChange(AppModel& model, const QString& root)
{
    const QString left = root + "/Shared";
    const QString right = root + "/Shared Laptop";
    writeFile(left + "/Budget.ods", 52'000);
    writeFile(left + "/Plans/Roadmap.md", 3'400);
    writeFile(left + "/Plans/Old notes.txt", 800);
    writeFile(left + "/Letters/Landlord.odt", 18'000);
    QDir().mkpath(right);
    const QUuid id = model.addPair(left, right);
    model.update(id, [](SyncPair& pair) {
        pair.name = "Shared";
        pair.mode = SyncMode::twoWay;
        // Not watched: the run its changes would start waits behind the
        // paused runs (on a machine with two threads for the model), and
        // the pictures would show it comparing for ever.
        pair.schedule = Schedule::daily;
    });
    waitFor([&] { return !model.state(id).isBusy(); });  // the preview that the edit started
    model.syncAndWait(id);

    writeFile(left + "/Photos 2026/Harbour.jpg", 2'400'000);
    writeFile(left + "/Photos 2026/Lighthouse.jpg", 3'100'000);
    writeFile(right + "/Invoices/March.pdf", 96'000);
    writeFile(left + "/Plans/Roadmap.md", 5'100);
    QFile::remove(right + "/Plans/Old notes.txt");
    writeFile(left + "/Budget.ods", 61'000);
    writeFile(right + "/Budget.ods", 58'000);
    return id;
}

// A long history for the pair `id`: ten runs of every sort, newest first.
void seedHistory(AppModel& model, const QUuid& id)
{
    struct Run {
        std::int64_t added, updated, removed, conflicts, failures, bytes;
        double duration;
        const char* trigger;
    };
    const Run runs[] = {
        {3, 0, 1, 0, 0, 48'200, 2.4, "Manual"},   {0, 2, 0, 0, 0, 1'200'000, 0.6, "Changes"},
        {0, 0, 0, 0, 2, 0, 12, "Schedule"},       {1'500, 0, 0, 0, 0, 812'000'000, 184, "Manual"},
        {0, 0, 0, 0, 0, 0, 0.3, "Schedule"},      {0, 1, 0, 2, 1, 9'000, 3, "Changes"},
        {12, 4, 0, 0, 0, 3'300'000, 5, "Manual"}, {0, 0, 7, 0, 0, 0, 1, "Schedule"},
        {2, 0, 0, 0, 0, 640, 0.8, "Changes"},     {40, 0, 0, 0, 0, 92'000'000, 41, "Manual"},
    };
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    model.update(id, [&](SyncPair& pair) {
        double date = now - 600;
        for (const Run& run : runs) {
            pair.history.push_back(RunRecord{QUuid::createUuid(), date, run.added, run.updated, run.removed,
                                             run.conflicts, run.failures, run.bytes, run.duration, run.trigger,
                                             std::nullopt, {}, 0});
            date -= 5 * 3600;
        }
        pair.lastSync = now - 600;
    });
}

// A two-way pair after a sync that kept both copies of a file changed on
// both sides, could not copy two files, and could not read one folder.
QUuid seedFailuresAndAConflict(AppModel& model, const QString& root)
{
    const QString left = root + "/Thesis";
    const QString right = root + "/Thesis Laptop";
    writeFile(left + "/Chapter 1.odt", 40'000);
    writeFile(left + "/Private/diary.txt", 300);
    QDir().mkpath(right);
    const QUuid id = model.addPair(left, right);
    model.update(id, [](SyncPair& pair) {
        pair.name = "Thesis";
        pair.mode = SyncMode::twoWay;
    });
    waitFor([&] { return !model.state(id).isBusy(); });
    model.syncAndWait(id);
    writeFile(left + "/Chapter 1.odt", 41'000);
    writeFile(right + "/Chapter 1.odt", 43'500);
    writeFile(left + "/Figures/Locked scan.tiff", 8'000'000);
    writeFile(right + "/Locked notes from the lab, second visit, with the corrected numbers.pdf", 120'000);
    model.syncAndWait(id);
    return id;
}

// The first visible item named `name` under `item`.
QQuickItem* itemNamed(QQuickItem* item, const QString& name)
{
    if (!item || !item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = itemNamed(child, name)) return found;
    }
    return nullptr;
}

void clickNamed(QQuickWindow* window, const QString& name)
{
    if (QQuickItem* item = itemNamed(window->contentItem(), name)) {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
}

// Gives the item named `name` the focus as Tab would, so that its ring shows.
void focusNamed(QQuickWindow* window, const QString& name)
{
    activate(window);
    if (QQuickItem* item = itemNamed(window->contentItem(), name)) item->forceActiveFocus(Qt::TabFocusReason);
}

QUuid pairNamed(const AppModel& model, const QString& name)
{
    for (const SyncPair& pair : model.pairs()) {
        if (pair.name == name) return pair.id;
    }
    return {};
}

}  // namespace

// One picture: the window it shows, how the app is put in that state before
// it is taken in both appearances, and what undoes a state that would
// cover the next picture.
struct Shot {
    QString picture;
    QString window;
    std::function<void()> prepare;
    std::function<void()> undo = [] {};
};

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kolvar-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    QApplication::setOrganizationName("Kolvar");
    QApplication::setApplicationName("Kolvar");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    Fonts::load();
    ControlsStyle::use();

    PausingFileSystem disk("/Photos", "b.bin");
    AppModel::Options options;
    options.fileSystem = &disk;
    AppModel model(options);
    PairRowModel rows(model);
    PairRowModel::setShared(&rows);
    AppShell shell(false);
    AppShell::setShared(&shell);
    StoreOwnerStandIn storeOwner;
    shell.followStoreOwner(&storeOwner);

    QQmlApplicationEngine engine;
    engine.addImportPath("qrc:/");
    engine.load(QUrl("qrc:/Kolvar/Main.qml"));
    if (engine.rootObjects().isEmpty()) return 1;
    waitFor([] { return window("Kolvar") != nullptr; });
    QQuickWindow* main = window("Kolvar");

    const QString root = QFileInfo(AppModel::supportDir()).path() + "/Folders";
    QUuid everyKind;
    QUuid failures;
    const auto select = [&](const QString& name) { model.setSelection(pairNamed(model, name)); };
    const auto pairScreen = [&](int width, int height) {
        main->resize(width, height);
        waitFor([&] { return !model.state(everyKind).isBusy() && model.state(everyKind).plan.has_value(); });
    };

    const QSize mainSize = main->size();
    const std::vector<Shot> shots = {
        {"welcome", "Kolvar", [] {}},
        // "Sync Now" on a plan that removes many items: a backup of three
        // folders of photos against a source that looks empty. Taken before
        // the other pairs hold the engine's threads with their paused runs.
        {"pair-confirm-many", "Kolvar",
         [&] {
             main->resize(1120, 1150);
             QDir().mkpath(root + "/Camera");
             for (const QString year : {"2019", "2020", "2021"}) {
                 for (int i = 1; i <= 12; ++i)
                     writeFile(root + "/Camera Backup/" + year + "/IMG_" + QString::number(i) + ".jpg", 1'000);
             }
             const QUuid id = model.addPair(root + "/Camera", root + "/Camera Backup");
             model.update(id, [](SyncPair& pair) { pair.name = "Camera"; });
             waitFor([&] { return !model.state(id).isBusy(); });
             model.preview(id);
             waitFor([&] { return !model.state(id).isBusy() && model.state(id).plan.has_value(); });
             model.setSelection(id);
             activate(main);
             wait(300);
             QTest::keyClick(main, Qt::Key_S, Qt::ControlModifier);
         },
         [&] {
             QTest::keyClick(main, Qt::Key_Escape);
             model.deletePair(pairNamed(model, "Camera"));
             main->resize(mainSize);
         }},
        {"main", "Kolvar",
         [&] {
             everyKind = seedEveryKindOfChange(model, root);
             failures = seedFailuresAndAConflict(model, root);
             seed(model, root);
             model.movePair(0, model.pairCount() - 1);  // below the others in the sidebar
             seedHistory(model, pairNamed(model, "Projects"));
             waitFor([&] {
                 const auto& pairs = model.pairs();
                 return std::all_of(pairs.begin(), pairs.end(), [&](const SyncPair& pair) {
                     const PairRuntime state = model.state(pair.id);
                     if (pair.name == "Photos") return state.phase == PairRuntime::Phase::scanning;
                     if (pair.name == "Documents") return state.progress.has_value();
                     return !pair.hasBothFolders() || (!state.isBusy() && (state.plan || state.error));
                 });
             });
         }},
        {"tray-panel", "Kolvar Panel", [&] { emit shell.panelToggleRequested(); }},
        // While the command line tool's daemon owns the pairs.
        {"store-owned", "Kolvar", [&] { storeOwner.setOwned(true); }, [&] { storeOwner.setOwned(false); }},
        {"settings", "Settings", [&] { emit shell.settingsRequested(); }},
        // The settings window from the keyboard: Tab puts a ring on the
        // first switch.
        {"settings-keyboard", "Settings",
         [&] {
             QQuickWindow* settings = window("Settings");
             activate(settings);
             QTest::keyClick(settings, Qt::Key_Tab);
         },
         [&] { window("Settings")->contentItem()->forceActiveFocus(); }},
        // The pair screen in each state, in a window tall enough for most of it.
        {"pair-no-folders", "Kolvar", [&] {
             pairScreen(1120, 1150);
             select("New pair");
         }},
        {"pair-comparing", "Kolvar", [&] { select("Photos"); }},
        {"pair-plan", "Kolvar", [&] { select("Shared"); }},
        {"pair-even", "Kolvar", [&] { select("Notes"); }},
        {"pair-syncing", "Kolvar", [&] { select("Documents"); }},
        {"pair-error", "Kolvar", [&] { select("Music"); }},
        // The history sits at the end of the screen: a window tall enough
        // for all of it.
        {"pair-history", "Kolvar", [&] {
             pairScreen(1120, 1900);
             select("Projects");
         }},
        // "Sync Now" on a plan that moves items to the Trash asks first; its
        // shortcut is the one way in from outside the view.
        {"pair-confirm", "Kolvar",
         [&] {
             pairScreen(1120, 1150);
             model.setSelection(everyKind);
             activate(main);
             wait(300);
             QTest::keyClick(main, Qt::Key_S, Qt::ControlModifier);
         },
         [&] { QTest::keyClick(main, Qt::Key_Escape); }},
        // After a sync with failed items and a conflict: the pair names each
        // one with its reason, and the history row opens to the same list.
        {"pair-failures", "Kolvar", [&] {
             pairScreen(1120, 1800);
             model.setSelection(failures);
             wait(300);
             clickNamed(main, "historyRow");
         }},
        // Delete Pair asks first, naming the pair and saying its folders stay.
        {"pair-delete", "Kolvar",
         [&] {
             pairScreen(1120, 1150);
             select("Notes");
             activate(main);
             QMetaObject::invokeMethod(main, "askToDelete", Q_ARG(QVariant, idText(pairNamed(model, "Notes"))));
         },
         [&] { QTest::keyClick(main, Qt::Key_Escape); }},
        // The focus reached from the keyboard: a ring on the prominent
        // button, on a mode card, on the sidebar's selected pair, and the
        // pair's menu opened and walked with the arrow keys.
        {"focus-sync-now", "Kolvar", [&] {
             pairScreen(1120, 1150);
             model.setSelection(everyKind);
             wait(300);
             focusNamed(main, "syncNowButton");
         }},
        {"focus-mode-card", "Kolvar", [&] { focusNamed(main, "modeCard_update"); }},
        {"focus-tile", "Kolvar", [&] { focusNamed(main, "sourceTile"); }},
        {"focus-sidebar", "Kolvar", [&] { focusNamed(main, "pairList"); }},
        {"focus-menu", "Kolvar",
         [&] {
             focusNamed(main, "pairMenuButton");
             QTest::keyClick(main, Qt::Key_Space);
             wait(300);
             QTest::keyClick(main, Qt::Key_Down);
         },
         [&] { QTest::keyClick(main, Qt::Key_Escape); }},
        // A narrow window: the mode descriptions wrap.
        {"pair-narrow", "Kolvar", [&] {
             pairScreen(860, 1150);
             model.setSelection(everyKind);
         }},
    };

    bool saved = true;
    for (const Shot& shot : shots) {
        shot.prepare();
        // The appearance switches while the window is up, as the desktop's
        // would.
        for (bool dark : {false, true}) {
            Theme::shared().setDark(dark);
            saved &= save(folder, shot.window, shot.picture);
        }
        shot.undo();
    }

    // The paused runs go on, and the model, going out of scope, stops them
    // between items and waits for them.
    disk.release();
    return saved ? 0 : 1;
}

#include "ScreenshotsMain.moc"
