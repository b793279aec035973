// `kolvar-cli sync --pair` while another process owns the pairs, stopped by
// a signal in the middle of the run: the stop reaches the owner's run, and
// the command ends as one stopped on its own does. The owner is this test's
// process (its disk can hold a copy until the run is stopped); the command
// is the real kolvar-cli. Run on a session bus of its own, with
// dbus-run-session.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include "AppModel.h"
#include "OwnerService.h"
#include "PairStore.h"
#include "Support/FaultyFileSystem.h"
#include "Support/TempFolder.h"

using namespace kolvar;

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Runs the event loop (the owner's calls come through it) until `done`, or
// for 20 seconds at most.
bool spinUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(20'000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The real disk, whose copy of a file named `name` waits until the run
// copying it is stopped (10 seconds at most): a stop then certainly meets
// the run in the middle of its apply.
class StopAtCopy : public test::FaultyFileSystem {
public:
    explicit StopAtCopy(std::string name) : name_(std::move(name)) {}

    FsStatus copyFileAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                        const std::string& toName, const CopyWatch& watch) override
    {
        waitForStop(fromName, watch);
        return FaultyFileSystem::copyFileAt(fromFolder, fromName, toFolder, toName, watch);
    }
    FsStatus copyFileWholeAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                             const std::string& toName, const CopyWatch& watch) override
    {
        waitForStop(fromName, watch);
        return FaultyFileSystem::copyFileWholeAt(fromFolder, fromName, toFolder, toName, watch);
    }

    bool reached() const { return reached_; }

private:
    void waitForStop(const std::string& fromName, const CopyWatch& watch)
    {
        if (fromName != name_) return;
        reached_ = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(watch.isStopped && watch.isStopped()) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::string name_;
    std::atomic<bool> reached_{false};
};

struct StopCase {
    int signal;
    int status;
};

class OwnerSyncStop : public testing::TestWithParam<StopCase> {};

}  // namespace

TEST_P(OwnerSyncStop, StopsTheOwnersRunAndEndsWith128AndTheSignal)
{
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus; run under dbus-run-session";
    test::TempFolder data, left, right;
    const QString supportDir = qt(data / "Kolvar");
    SyncPair pair = SyncPair::make(qt(left.path()), qt(right.path()));
    pair.name = QStringLiteral("Photos");
    pair.useTrash = false;
    ASSERT_TRUE(PairStore(supportDir).save({pair}));
    left.write("a.txt", "a");
    left.write("b.txt", "b");
    left.write("c.txt", "c");

    StopAtCopy disk("b.txt");
    AppModel::Options options;
    options.supportDir = supportDir;
    options.fileSystem = &disk;
    AppModel owner(options);
    OwnerService service(owner);
    QString why;
    ASSERT_TRUE(service.registerOnSessionBus(&why)) << why.toStdString();

    QProcess command;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), qt(data.path()));
    command.setProcessEnvironment(environment);
    command.start(QStringLiteral(KOLVAR_CLI_PATH), {"sync", "--pair", "Photos", "--yes"});
    ASSERT_TRUE(spinUntil([&] { return disk.reached(); })) << command.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(command.processId()), GetParam().signal);
    ASSERT_TRUE(spinUntil([&] { return command.state() == QProcess::NotRunning; }));

    EXPECT_EQ(command.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(command.exitCode(), GetParam().status);
    EXPECT_EQ(command.readAllStandardError().toStdString(),
              "kolvar-cli: stopped; the changes made so far stay in place\n");
    EXPECT_TRUE(right.exists("a.txt"));
    EXPECT_FALSE(right.exists("c.txt"));
    EXPECT_TRUE(owner.pair(pair.id)->history.empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, OwnerSyncStop,
                         testing::Values(StopCase{SIGINT, 130}, StopCase{SIGTERM, 143}, StopCase{SIGHUP, 129}),
                         [](const testing::TestParamInfo<StopCase>& param) { return std::to_string(param.param.status); });
