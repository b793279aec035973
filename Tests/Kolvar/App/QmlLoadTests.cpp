#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

#include "ContentView/PairRowModel.h"

Q_IMPORT_QML_PLUGIN(KolvarPlugin)

using namespace kolvar;
using namespace kolvar::app;

namespace {

QStringList warnings;

void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) warnings << message;
}

}  // namespace

// Every view builds, with every binding evaluated against a model that holds
// a pair in each of the main states: a QML error or a broken binding shows
// up as a warning, which fails the test.
TEST(QmlLoadTest, EveryViewBuildsWithoutWarnings)
{
    QTemporaryDir folder;
    AppModel::Options options;
    options.supportDir = folder.path();
    AppModel model(options);
    PairRowModel rows(model);
    PairRowModel::setShared(&rows);
    model.addPair();
    model.addPair(folder.filePath("missing"), folder.filePath("other"));

    const QStringList files = QDir(":/Kolvar").entryList({"*.qml"}, QDir::Files);
    ASSERT_GE(files.size(), 10);

    QQmlEngine engine;
    engine.addImportPath("qrc:/");
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    for (const QString& file : files) {
        warnings.clear();
        QQmlComponent component(&engine, QUrl("qrc:/Kolvar/" + file));
        std::unique_ptr<QObject> object(component.create());
        QCoreApplication::processEvents();
        EXPECT_TRUE(object) << file.toStdString() << ": " << component.errorString().toStdString();
        EXPECT_TRUE(warnings.isEmpty()) << file.toStdString() << ": " << warnings.join("\n").toStdString();
    }
    qInstallMessageHandler(previous);
    PairRowModel::setShared(nullptr);
}
