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
#include <QTranslator>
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

// The command line: --help, --version and --background (and the test
// probe's --probe FILE).
struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption background{QStringLiteral("background"),
                                  QCoreApplication::translate("CommandLine",
                                                              "Start without a window: the tray icon and the pairs' "
                                                              "automation only, as at login.")};
#ifdef KOLVAR_TEST_PROBE
    QCommandLineOption probe{QStringLiteral("probe"), QStringLiteral("Describe the window in FILE."),
                             QStringLiteral("FILE")};
#endif

    CommandLine()
    {
        parser.setApplicationDescription(QCoreApplication::translate("CommandLine", "Keeps pairs of folders in sync."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(background);
#ifdef KOLVAR_TEST_PROBE
        parser.addOption(probe);
#endif
    }
};

// True when the arguments ask only for text (the help, the version): those
// are answered without a display, before the GUI application (which needs
// one) is made. Anything else, Qt's own options included, is left to it.
bool answersInText(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    CommandLine line;
    line.parser.parse(arguments);
    return line.parser.isSet(QStringLiteral("help")) || line.parser.isSet(QStringLiteral("version")) ||
           line.parser.isSet(QStringLiteral("help-all"));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication::setOrganizationName(QStringLiteral("Kolvar"));
    QApplication::setApplicationName(QStringLiteral("Kolvar"));
    QApplication::setApplicationVersion(QStringLiteral(KOLVAR_VERSION));
    if (answersInText(argc, argv)) {
        // Prints the help, the version or what was not understood, and ends.
        QCoreApplication text(argc, argv);
        CommandLine line;
        line.parser.process(text);
        return 0;
    }
    QApplication::setApplicationDisplayName(QStringLiteral("Kolvar"));
    QApplication::setDesktopFileName(QStringLiteral("kolvar"));
    QApplication application(argc, argv);
    // A translation of the app's texts (tr() in C++, qsTr() in QML), where
    // one is built in for the user's language as ":/i18n/kolvar_<lang>.qm";
    // English otherwise.
    QTranslator translation;
    if (translation.load(QLocale(), QStringLiteral("kolvar"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        QApplication::installTranslator(&translation);
    // Closing the main window decides for itself whether the app ends.
    QApplication::setQuitOnLastWindowClosed(false);

    CommandLine options;
    options.parser.process(application);
    const QCommandLineOption& background = options.background;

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

    AppShell shell(true);
    // The appearance chosen in the settings, or the desktop's, applied live.
    DesktopAppearance appearance;
    const auto applyAppearance = [&appearance, &shell] {
        Theme::shared().setAppearance(AppSettings::applied(shell.settings()->appearance(), appearance.current()));
    };
    applyAppearance();
    QObject::connect(&appearance, &DesktopAppearance::changed, &Theme::shared(), applyAppearance);
    QObject::connect(shell.settings(), &AppSettings::appearanceChanged, &Theme::shared(), applyAppearance);

    shell.setStartsInBackground(options.parser.isSet(background));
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
    TestProbe testProbe(options.parser.value(options.probe), engine, rows);
#endif

    // Launching has finished once the event loop runs: start the watchers,
    // the schedule timer and the first previews, once.
    QTimer::singleShot(0, model, [model] { model->start(); });
    return QApplication::exec();
}
