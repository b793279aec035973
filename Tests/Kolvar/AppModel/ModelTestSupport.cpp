/*
 * Helpers shared by the model tests: a data home for the whole process under the system temp
 * folder, a support folder for each test inside it, options with shortened timings, a wait for a
 * pair's automation to come to rest, and small file helpers. useTemporaryDataHome must run before
 * any SupportFolder is made, because SupportFolder builds its template from XDG_DATA_HOME.
 * waitForRest relies on a WatchBarrier, which needs watchers that hand over changes at once, as
 * watchedOptions sets them.
 */
#include "ModelTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "WatchBarrier.h"

namespace kolvar::test {

void useTemporaryDataHome()
{
    // Lives until the process ends; removed with it.
    static QTemporaryDir dataHome(QDir::tempPath() + QStringLiteral("/kolvar-data-XXXXXX"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
}

// dir_ is a fresh temporary folder below the data home, and path_ only names a child of it; this
// constructor does not create that child.
SupportFolder::SupportFolder() : dir_(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/support-XXXXXX"))
{
    path_ = dir_.path() + QStringLiteral("/Kolvar");
}

AppModel::Options quickOptions(const QString& supportDir)
{
    AppModel::Options options;
    options.supportDir = supportDir;
    options.scheduleInterval = std::chrono::milliseconds(50);
    options.changeDelay = std::chrono::milliseconds(150);
    options.quietWindow = std::chrono::milliseconds(300);
    options.watcherLatency = 0.05;
    options.claimRetry = std::chrono::milliseconds(100);
    options.storeRereadDelay = std::chrono::milliseconds(50);
    options.folderCheckInterval = std::chrono::milliseconds(100);
    return options;
}

AppModel::Options watchedOptions(const QString& supportDir)
{
    AppModel::Options options = quickOptions(supportDir);
    options.watcherLatency = 0;
    return options;
}

bool waitForRest(const AppModel& model, const QUuid& id)
{
    // Both must hold: settled automation while the state is still busy is not rest, and neither is
    // an idle state with automation still pending.
    const auto resting = [&] { return model.isAutomationSettled(id) && !model.state(id).isBusy(); };
    WatchBarrier barrier;
    // Each round hands over what the last run changed; a rest that no
    // change disturbs ends it.
    for (int round = 0; round < 6; ++round) {
        if (!barrier.pass()) return false;
        if (resting()) return true;
        // Each round may wait up to 10 s, and there are six rounds, so the whole wait is bounded
        // at about a minute.
        if (!QTest::qWaitFor(resting, 10'000)) return false;
    }
    // Six rounds in a row that each found new changes count as failure.
    return false;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void writeAll(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // The tests cannot go on without this file, so a failed open aborts the whole process.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    file.write(contents);
}

bool exists(const QString& path) { return QFileInfo::exists(path); }

void writeSame(const TempFolder& left, const TempFolder& right, const std::string& relative)
{
    // Both sides get the same fixed time, and their contents are the relative path itself, so
    // files with different names also differ in contents.
    const double time = 1'700'000'000;
    left.write(relative, relative, time);
    right.write(relative, relative, time);
}

}  // namespace kolvar::test
