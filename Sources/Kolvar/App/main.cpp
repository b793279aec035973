// Kolvar: keeps pairs of folders in sync. Starts the one process of the
// user's session (a second launch raises the first one's window), shows the
// main window (not when started with --background, as at login) and the
// tray icon, and starts the model once it is up.
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QTimer>
#include <memory>
#include <QtQml/qqmlextensionplugin.h>

#include "AppModel.h"
#include "ContentView/PairRowModel.h"
#include "KolvarApp/AppShell.h"
#include "KolvarApp/ControlsStyle.h"
#include "KolvarApp/Fonts.h"
#include "KolvarApp/SingleInstance.h"
#include "KolvarApp/SyncNotifier.h"
#include "LogoMark/AppIconView.h"
#include "OwnerService.h"
#include "SharedModel.h"
#include "Theme/DesktopAppearance.h"
#include "Theme/Theme.h"

#ifdef KOLVAR_TEST_PROBE
#include "KolvarApp/TestProbe.h"
#endif

Q_IMPORT_QML_PLUGIN(KolvarPlugin)

using namespace kolvar;
using namespace kolvar::app;

namespace {

QIcon applicationIcon()
{
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(AppIconView::render(side)));
    return icon;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication::setOrganizationName(QStringLiteral("Kolvar"));
    QApplication::setApplicationName(QStringLiteral("Kolvar"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kolvar"));
    QApplication::setDesktopFileName(QStringLiteral("kolvar"));
    QApplication application(argc, argv);
    // Closing the main window decides for itself whether the app ends.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Keeps pairs of folders in sync."));
    options.addHelpOption();
    const QCommandLineOption background(QStringLiteral("background"),
                                        QStringLiteral("Start without a window: the tray icon and the pairs' "
                                                       "automation only, as at login."));
    options.addOption(background);
#ifdef KOLVAR_TEST_PROBE
    const QCommandLineOption probe(QStringLiteral("probe"), QStringLiteral("Describe the window in FILE."),
                                   QStringLiteral("FILE"));
    options.addOption(probe);
#endif
    options.process(application);

    SingleInstance instance;
    if (!instance.claim()) return 0;

    // One writer per support folder. While another process (kolvar-cli's
    // daemon, or a sync it runs) owns the stored pairs, the model shows them,
    // changes and runs nothing, and takes them over once that process ends.
    AppModel::Options modelOptions;
    modelOptions.claimStore = true;
    SharedModel sharedModel(modelOptions);
    AppModel* model = &sharedModel.model();
    QObject::connect(&application, &QCoreApplication::aboutToQuit, model, &AppModel::shutdown);

    // The owner of the stored pairs answers kolvar-cli on the session bus.
    OwnerService ownerService(*model);
    bool serving = false;
    const auto serveWhenOwner = [model, &ownerService, &serving] {
        if (serving || model->storeOwned()) return;
        serving = ownerService.registerOnSessionBus();
    };
    serveWhenOwner();
    QObject::connect(model, &AppModel::storeOwnerChanged, &ownerService, serveWhenOwner);

    QApplication::setWindowIcon(applicationIcon());
    Fonts::load();
    ControlsStyle::use();

    DesktopAppearance appearance;
    Theme::shared().setAppearance(appearance.current());
    QObject::connect(&appearance, &DesktopAppearance::changed, &Theme::shared(), &Theme::setAppearance);

    AppShell shell(true);
    shell.setStartsInBackground(options.isSet(background));
    shell.followStoreOwner(model);
    AppShell::setShared(&shell);
    QObject::connect(&instance, &SingleInstance::activationRequested, &shell, &AppShell::openMainWindow);
    SyncNotifier notifier(*model);
    QObject::connect(&notifier, &SyncNotifier::pairOpened, &shell, &AppShell::openMainWindow);
    PairRowModel rows(*model);
    PairRowModel::setShared(&rows);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Kolvar/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
#ifdef KOLVAR_TEST_PROBE
    TestProbe testProbe(options.value(probe), engine, rows);
#endif

    // Launching has finished once the event loop runs: start the watchers,
    // the schedule timer and the first previews, once.
    QTimer::singleShot(0, model, [model] { model->start(); });
    return QApplication::exec();
}
