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
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <functional>
#include <unistd.h>

#include "AppModel.h"
#include "ContentView/PairRowModel.h"
#include "KolvarApp/AppShell.h"
#include "KolvarApp/Fonts.h"
#include "Theme/Theme.h"
#include "Tools/PausingFileSystem.h"

Q_IMPORT_QML_PLUGIN(KolvarPlugin)

using namespace kolvar;
using namespace kolvar::app;

namespace {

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

QQuickWindow* window(const QString& title)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->title() == title && window->isVisible()) return qobject_cast<QQuickWindow*>(window);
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

}  // namespace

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
    QQuickStyle::setStyle("Basic");

    PausingFileSystem disk("/Photos", "b.bin");
    AppModel::Options options;
    options.fileSystem = &disk;
    AppModel model(options);
    PairRowModel rows(model);
    PairRowModel::setShared(&rows);
    AppShell shell(false);
    AppShell::setShared(&shell);

    QQmlApplicationEngine engine;
    engine.addImportPath("qrc:/");
    engine.load(QUrl("qrc:/Kolvar/Main.qml"));
    if (engine.rootObjects().isEmpty()) return 1;

    bool saved = true;
    const auto everyAppearance = [&](const std::function<void()>& shoot) {
        for (bool dark : {false, true}) {
            Theme::shared().setDark(dark);
            shoot();
        }
    };

    waitFor([] { return window("Kolvar") != nullptr; });
    everyAppearance([&] { saved &= save(folder, "Kolvar", "welcome"); });

    const QString root = QFileInfo(AppModel::supportDir()).path() + "/Folders";
    seed(model, root);
    waitFor([&] {
        const auto& pairs = model.pairs();
        return std::all_of(pairs.begin(), pairs.end(), [&](const SyncPair& pair) {
            const PairRuntime state = model.state(pair.id);
            if (pair.name == "Photos") return state.phase == PairRuntime::Phase::scanning;
            if (pair.name == "Documents") return state.progress.has_value();
            return !pair.hasBothFolders() || (!state.isBusy() && (state.plan || state.error));
        });
    });
    everyAppearance([&] { saved &= save(folder, "Kolvar", "main"); });

    // The context menu of the third row ("Music", whose source is missing).
    everyAppearance([&] {
        QTest::mouseClick(window("Kolvar"), Qt::RightButton, {}, QPoint(120, 213));
        saved &= save(folder, "Kolvar", "sidebar-menu");
        QTest::keyClick(window("Kolvar"), Qt::Key_Escape);
    });

    // The File menu, with its shortcuts.
    everyAppearance([&] {
        QTest::mouseClick(window("Kolvar"), Qt::LeftButton, {}, QPoint(22, 14));
        saved &= save(folder, "Kolvar", "file-menu");
        QTest::mouseClick(window("Kolvar"), Qt::LeftButton, {}, QPoint(22, 14));  // closes it again
        QTest::mouseMove(window("Kolvar"), QPoint(600, 400));
    });

    emit shell.panelToggleRequested();
    everyAppearance([&] { saved &= save(folder, "Kolvar Panel", "tray-panel"); });

    emit shell.settingsRequested();
    everyAppearance([&] { saved &= save(folder, "Settings", "settings"); });

    // The paused runs would hold the model's destruction; the pictures are
    // written, so the process ends here.
    disk.release();
    std::fflush(stdout);
    _exit(saved ? 0 : 1);
}
