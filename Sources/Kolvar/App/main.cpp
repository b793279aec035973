// Kolvar: keeps pairs of folders in sync. Starts the one process of the
// user's session (a second launch raises the first one's window), shows the
// main window and the tray icon, and starts the model once it is up.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QTimer>
#include <memory>
#include <QtQml/qqmlextensionplugin.h>

#include "AppModel.h"
#include "ContentView/PairRowModel.h"
#include "KolvarApp/AppShell.h"
#include "KolvarApp/Fonts.h"
#include "KolvarApp/SingleInstance.h"
#include "LogoMark/AppIconView.h"
#include "SupportFolderLock.h"
#include "Theme/DesktopAppearance.h"
#include "Theme/Theme.h"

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

    SingleInstance instance;
    if (!instance.claim()) return 0;

    // One writer per support folder: while another process (the command
    // line tool) holds it, the app shows and runs the pairs but stores
    // nothing, rather than overwrite that process's changes.
    SupportFolderLock lock(AppModel::supportDir());
    std::unique_ptr<AppModel> readOnlyModel;
    const bool ownsStore = lock.tryLock();
    if (!ownsStore) {
        AppModel::Options options;
        options.readOnly = true;
        readOnlyModel = std::make_unique<AppModel>(options);
    }
    AppModel* model = ownsStore ? &AppModel::shared() : readOnlyModel.get();

    QApplication::setWindowIcon(applicationIcon());
    Fonts::load();
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    DesktopAppearance appearance;
    Theme::shared().setAppearance(appearance.current());
    QObject::connect(&appearance, &DesktopAppearance::changed, &Theme::shared(), &Theme::setAppearance);

    AppShell shell(true);
    AppShell::setShared(&shell);
    QObject::connect(&instance, &SingleInstance::activationRequested, &shell, &AppShell::openMainWindow);
    PairRowModel rows(*model);
    PairRowModel::setShared(&rows);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Kolvar/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;

    // Launching has finished once the event loop runs: start the watchers,
    // the schedule timer and the first previews, once.
    QTimer::singleShot(0, model, [model] { model->start(); });
    return QApplication::exec();
}
