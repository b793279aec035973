#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include "AppModel.h"
#include "Support/TempFolder.h"

namespace kolvar::test {

// Points XDG_DATA_HOME at a temporary folder for the whole process, before
// anything (Qt, GIO's Trash) reads it, so no test touches the user's data.
void useTemporaryDataHome();

// A support folder of its own for one test, below the temporary data home.
class SupportFolder {
public:
    SupportFolder();
    const QString& path() const { return path_; }
    QString pairsFile() const { return path_ + QStringLiteral("/pairs.json"); }

private:
    QTemporaryDir dir_;
    QString path_;
};

// Options with every interval shortened so no test waits for long.
AppModel::Options quickOptions(const QString& supportDir);
// quickOptions whose watchers hand over each change at once, so that a
// WatchBarrier (see waitForRest) knows when every change has arrived.
AppModel::Options watchedOptions(const QString& supportDir);

// Spins the event loop until every change made on disk so far has reached
// the pair's automation and nothing it started or waits to start is left:
// no delayed sync, no check, no run. For a model made with watchedOptions.
// False when that takes longer than about a minute.
[[nodiscard]] bool waitForRest(const AppModel& model, const QUuid& id);

QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& contents);
bool exists(const QString& path);

// Files that match: same contents and time, as a first sync leaves them.
void writeSame(const TempFolder& left, const TempFolder& right, const std::string& relative);

}  // namespace kolvar::test

// A Qt Test main that first gives the process its temporary data home.
#define KOLVAR_TEST_MAIN(TestClass)                       \
    int main(int argc, char** argv)                       \
    {                                                     \
        kolvar::test::useTemporaryDataHome();             \
        QCoreApplication app(argc, argv);                 \
        TestClass tests;                                  \
        QTEST_SET_MAIN_SOURCE_PATH                        \
        return QTest::qExec(&tests, argc, argv);          \
    }
