#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

#include "CliCommands.h"
#include "PairStore.h"
#include "StoredPairCommands.h"
#include "StoredPairOutput.h"
#include "SupportFolderLock.h"
#include "Support/FaultyFileSystem.h"
#include "Support/TempFolder.h"

using namespace kolvar;
using namespace kolvar::cli;

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A support folder of its own, and the two folders of a pair.
struct Store {
    test::TempFolder support, left, right;

    Store() { test::dataHome(); }  // the Trash of removals stays in the test's data home

    std::string pairsFile() const { return support / "pairs.json"; }

    SyncPair pair(const QString& name) const
    {
        SyncPair made = SyncPair::make(qt(left.path()), qt(right.path()));
        made.name = name;
        return made;
    }
    void save(const std::vector<SyncPair>& pairs) const { ASSERT_TRUE(PairStore(qt(support.path())).save(pairs)); }
    std::vector<SyncPair> stored() const { return PairStore::decode(readFile(pairsFile())).value_or(std::vector<SyncPair>{}); }

    AppModel::Options options(FileSystem* fileSystem = nullptr) const
    {
        AppModel::Options options;
        options.supportDir = qt(support.path());
        options.fileSystem = fileSystem;
        options.changeDelay = std::chrono::milliseconds(20);
        options.quietWindow = std::chrono::milliseconds(0);
        options.watcherLatency = 0.05;
        return options;
    }
};

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

CommandRun pairSync(const Store& store, const std::string& nameOrId, FileSystem* fileSystem = nullptr,
                    StopRequest* stop = nullptr, bool json = false)
{
    std::string error;
    std::vector<std::string> arguments{"sync", "--pair", nameOrId};
    if (json) arguments.push_back("--json");
    auto options = CliOptions::parse(arguments, error);
    std::ostringstream out, err;
    StopRequest unused;
    int status = runPairSync(*options, store.options(fileSystem), out, err, stop ? *stop : unused, false);
    return {status, out.str(), err.str()};
}

// The real disk, whose first copy of a file named `name` asks `stop` for a
// stop on the main thread and waits until that request has been made: a
// test can so stop a run that is certainly applying its plan.
class StopAtCopy : public test::FaultyFileSystem {
public:
    StopAtCopy(std::string name, StopRequest& stop) : name_(std::move(name)), stop_(stop) {}

    FsStatus copyFile(const Place& from, const Place& to) override
    {
        if (from.relative.find(name_) != std::string::npos) {
            std::unique_lock lock(mutex_);
            if (!requested_) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [this] {
                        stop_.request();
                        std::lock_guard guard(mutex_);
                        requested_ = true;
                        changed_.notify_all();
                    },
                    Qt::QueuedConnection);
                changed_.wait(lock, [this] { return requested_; });
            }
        }
        return FaultyFileSystem::copyFile(from, to);
    }

private:
    std::string name_;
    StopRequest& stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool requested_ = false;
};

SyncPlan planOf(std::size_t changes)
{
    SyncPlan plan;
    for (std::size_t i = 0; i < changes; ++i) plan.changes.push_back(Change{Change::Kind::add, "f" + std::to_string(i)});
    return plan;
}

}  // namespace

TEST(StoredPairOutput, AgoNamesTheLargestWholeUnit)
{
    const Timestamp now = 1'800'000'000;
    const std::vector<std::pair<double, std::string>> cases{
        {0, "just now"},          {44.9, "just now"},      {-30, "just now"},   {45, "45 seconds ago"},
        {60, "1 minute ago"},     {7199, "1 hour ago"},    {7200, "2 hours ago"}, {1.5 * 86400, "1 day ago"},
        {14 * 86400, "2 weeks ago"}, {400 * 86400, "1 year ago"},
    };
    for (const auto& [elapsed, text] : cases) EXPECT_EQ(agoText(now - elapsed, now), text) << elapsed;
}

TEST(StoredPairOutput, PairsLineUpByCharactersAndSayWhatNeedsAttention)
{
    const Timestamp now = 1'800'000'000;
    SyncPair photos = SyncPair::make(QStringLiteral("/srv/Photos"), QStringLiteral("/media/backup/Photos"));
    photos.lastSync = now - 7200;
    SyncPair docs = SyncPair::make(QStringLiteral("/srv/Café"), QStringLiteral("/srv/Café copy"));
    docs.mode = SyncMode::twoWay;
    PairRuntime waiting;
    waiting.plan = planOf(2);
    SyncPair drive = SyncPair::make(QStringLiteral("/srv/a\nb"), QStringLiteral("/media/gone"));
    PairRuntime failed;
    failed.error = QStringLiteral("Can't find /media/gone. Is the drive connected?");
    const SyncPair fresh = SyncPair::make(std::nullopt, std::nullopt);

    const std::vector<PairListing> pairs{{photos, {}}, {docs, waiting}, {drive, failed}, {fresh, {}}};
    EXPECT_EQ(pairsText(pairs, now),
              "Photos    mirror  /srv/Photos → /media/backup/Photos  Even · synced 2 hours ago\n"
              "Café      twoWay  /srv/Café ↔ /srv/Café copy          2 changes waiting\n"
              "a\\nb      mirror  /srv/a\\nb → /media/gone             Needs attention · Can't find /media/gone. Is the drive connected?\n"
              "New pair  mirror  (none) → (none)                     Choose folders\n");

    const std::string json = pairsJson({{fresh, {}}, {photos, {}}}, now);
    EXPECT_NE(json.find("\"leftPath\":null,\"rightPath\":null,\"status\":\"Choose folders\",\"error\":null,\"lastSync\":null}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"lastSync\":\"2027-01-15T06:00:00.000Z\"}]\n"), std::string::npos) << json;
}

TEST(StoredPairOutput, RunsReadAsTheirRecordOrWhyThereIsNone)
{
    RunRecord even;
    EXPECT_EQ(recordText(even), "Even · nothing to change");

    RunRecord failing;
    failing.added = 2;
    failing.bytes = 1234;
    failing.failures = 3;
    failing.message = QStringLiteral("Docs/a.txt: Permission denied");
    EXPECT_EQ(recordText(failing), "Added 2 · Updated 0 · Removed 0 · Conflicts 0 · 1.2 kB copied · 3 items couldn't "
                                   "be synced, the first: Docs/a.txt: Permission denied");

    SyncResult heldBack{QUuid::createUuid(), QStringLiteral("Changes"), std::nullopt,
                        QStringLiteral("Held back an automatic sync that would remove 30 items. Review the changes, then sync."),
                        true};
    EXPECT_EQ(resultLine(heldBack, QStringLiteral("Photos"), "2027-01-15 06:00:00"),
              "2027-01-15 06:00:00  Photos  Changes  Held back an automatic sync that would remove 30 items. Review the "
              "changes, then sync.\n");
    EXPECT_EQ(resultJson(heldBack, QStringLiteral("Photos")),
              "{\"pair\":\"" + idText(heldBack.pairId).toStdString() +
                  "\",\"name\":\"Photos\",\"trigger\":\"Changes\",\"record\":null,\"error\":\"Held back an automatic sync "
                  "that would remove 30 items. Review the changes, then sync.\",\"heldBack\":true}\n");
    SyncResult scanStopped;
    scanStopped.trigger = QStringLiteral("Schedule");
    EXPECT_EQ(resultText(scanStopped), "Sync stopped.");
}

TEST(PairsCommand, ListsTheComparedStatusWithoutTouchingTheStore)
{
    Store store;
    store.left.write("a.txt", "a");
    store.save({store.pair(QStringLiteral("Photos")), SyncPair::make(std::nullopt, std::nullopt)});
    // The app owns the store meanwhile; listing only reads.
    SupportFolderLock owner(qt(store.support.path()));
    ASSERT_TRUE(owner.tryLock());
    const std::string before = readFile(store.pairsFile());
    const auto listingBefore = store.support.listing();

    std::string error;
    std::ostringstream out, err;
    EXPECT_EQ(runPairs(*CliOptions::parse({"pairs"}, error), store.options(), out, err), exitDone);
    EXPECT_EQ(out.str(), "Photos    mirror  " + store.left.path() + " → " + store.right.path() +
                             "  1 changes waiting\n"
                             "New pair  mirror  (none) → (none)" +
                             std::string(store.left.path().size() + store.right.path().size() - 12, ' ') +
                             "  Choose folders\n");
    EXPECT_EQ(err.str(), "");

    std::ostringstream json;
    EXPECT_EQ(runPairs(*CliOptions::parse({"pairs", "--json"}, error), store.options(), json, err), exitDone);
    EXPECT_EQ(json.str().substr(0, 2), "[{");
    EXPECT_NE(json.str().find("\"status\":\"1 changes waiting\""), std::string::npos);

    EXPECT_EQ(readFile(store.pairsFile()), before);
    EXPECT_EQ(store.support.listing(), listingBefore);

    // A damaged file is no empty list.
    store.support.write("pairs.json", "[{\"id\":1}]");
    std::ostringstream none, damaged;
    EXPECT_EQ(runPairs(*CliOptions::parse({"pairs"}, error), store.options(), none, damaged), exitCannotStart);
    EXPECT_EQ(damaged.str(), "kolvar-cli: " + store.pairsFile() +
                                 " cannot be read as a list of pairs; Kolvar keeps it aside when it next saves the pairs\n");
    EXPECT_EQ(store.support.read("pairs.json"), "[{\"id\":1}]");
}

TEST(PairSyncCommand, SyncsByNameOrIdAndRecordsAManualRun)
{
    Store store;
    store.left.write("Docs/a.txt", "hello");
    const SyncPair photos = store.pair(QStringLiteral("Photos"));
    store.save({photos});

    CommandRun first = pairSync(store, "Photos");
    EXPECT_EQ(first.status, exitDone) << first.err;
    EXPECT_EQ(first.out, "Added 2 · Updated 0 · Removed 0 · Conflicts 0 · 5 bytes copied\n");
    EXPECT_EQ(store.right.read("Docs/a.txt"), "hello");
    std::vector<SyncPair> stored = store.stored();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].history.size(), 1u);
    const RunRecord& record = stored[0].history[0];
    EXPECT_EQ(record.trigger, "Manual");
    EXPECT_EQ(record.added, 2);
    EXPECT_EQ(record.bytes, 5);
    EXPECT_EQ(stored[0].lastSync, record.date);

    // By its id in lower case; nothing left to do moves lastSync only.
    CommandRun again = pairSync(store, idText(photos.id).toLower().toStdString(), nullptr, nullptr, true);
    EXPECT_EQ(again.status, exitDone) << again.err;
    EXPECT_TRUE(again.out.starts_with("{\"pair\":\"" + idText(photos.id).toStdString() + "\",\"name\":\"Photos\""))
        << again.out;
    EXPECT_NE(again.out.find("\"trigger\":\"Manual\",\"record\":{"), std::string::npos) << again.out;
    stored = store.stored();
    EXPECT_EQ(stored[0].history.size(), 1u);
    EXPECT_GT(*stored[0].lastSync, record.date);

    // The store is free again once the command is over.
    SupportFolderLock next(qt(store.support.path()));
    EXPECT_TRUE(next.tryLock());
}

TEST(PairSyncCommand, RefusesWhatItCannotSyncAndLeavesTheStoreAlone)
{
    Store store;
    SyncPair twin = store.pair(QStringLiteral("Twin"));
    SyncPair otherTwin = store.pair(QStringLiteral("Twin"));
    SyncPair gone = SyncPair::make(qt(store.left.path()), qt(store.right / "gone"));
    gone.name = QStringLiteral("Gone");
    SyncPair unset = SyncPair::make(qt(store.left.path()), std::nullopt);
    unset.name = QStringLiteral("Unset");
    store.save({twin, otherTwin, gone, unset});
    const std::string before = readFile(store.pairsFile());

    const std::vector<std::pair<std::string, std::string>> cases{
        {"Nope", "kolvar-cli: no stored pair is named 'Nope' or has that id; 'kolvar-cli pairs' lists them\n"},
        {"Twin", "kolvar-cli: 2 pairs are named 'Twin'; give one of their ids instead:\n  " +
                     idText(twin.id).toStdString() + "  " + store.left.path() + " → " + store.right.path() + "\n  " +
                     idText(otherTwin.id).toStdString() + "  " + store.left.path() + " → " + store.right.path() + "\n"},
        {"Unset", "kolvar-cli: 'Unset' has no right folder yet; choose it in Kolvar\n"},
        {"Gone", "kolvar-cli: Can't find " + store.right.path() + "/gone. Is the drive connected?\n"},
    };
    for (const auto& [name, message] : cases) {
        CommandRun run = pairSync(store, name);
        EXPECT_EQ(run.status, exitCannotStart) << name;
        EXPECT_EQ(run.err, message);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(readFile(store.pairsFile()), before);
}

TEST(StoreOwnership, SyncAndDaemonRefuseWhileAnotherProcessOwnsTheStore)
{
    Store store;
    store.left.write("a.txt", "a");
    store.save({store.pair(QStringLiteral("Photos"))});
    const std::string before = readFile(store.pairsFile());
    SupportFolderLock owner(qt(store.support.path()));
    ASSERT_TRUE(owner.tryLock());

    const std::string inUse = "kolvar-cli: the stored pairs are in use by " +
                              readFile("/proc/self/comm").substr(0, readFile("/proc/self/comm").size() - 1) +
                              " (pid " + std::to_string(::getpid()) + "); quit it, then try again\n";
    CommandRun sync = pairSync(store, "Photos");
    EXPECT_EQ(sync.status, exitCannotStart);
    EXPECT_EQ(sync.err, inUse);

    std::string error;
    std::ostringstream out, err;
    StopRequest stop;
    EXPECT_EQ(runDaemon(*CliOptions::parse({"daemon"}, error), store.options(), out, err, stop), exitCannotStart);
    EXPECT_EQ(err.str(), inUse);

    EXPECT_FALSE(store.right.exists("a.txt"));
    EXPECT_EQ(readFile(store.pairsFile()), before);
}

TEST(PairSyncCommand, ItemFailuresAndAStopEndAsAStandaloneSyncDoes)
{
    Store store;
    store.left.write("a.txt", "a");
    store.left.write("b.txt", "b");
    store.left.write("c.txt", "c");
    store.save({store.pair(QStringLiteral("Photos"))});

    // Stopped while applying: what was copied stays, nothing is recorded.
    StopRequest stop;
    StopAtCopy stopAtB("b.txt", stop);
    CommandRun stopped = pairSync(store, "Photos", &stopAtB, &stop);
    EXPECT_EQ(stopped.status, exitCancelled);
    EXPECT_EQ(stopped.err, "kolvar-cli: stopped; the changes made so far stay in place\n");
    EXPECT_TRUE(store.right.exists("a.txt"));
    EXPECT_FALSE(store.right.exists("c.txt"));
    EXPECT_TRUE(store.stored()[0].history.empty());
    EXPECT_FALSE(store.stored()[0].lastSync);

    store.left.write("d.txt", "d");
    test::FaultyFileSystem faulty;
    faulty.fail(test::FaultyFileSystem::Operation::copyFile, EACCES, "c.txt");
    CommandRun failing = pairSync(store, "Photos", &faulty);
    EXPECT_EQ(failing.status, exitItemFailures);
    EXPECT_EQ(failing.out, "Added 1 · Updated 0 · Removed 0 · Conflicts 0 · 1 byte copied · 1 items couldn't be synced, "
                           "the first: c.txt: Permission denied\n");
    ASSERT_EQ(store.stored()[0].history.size(), 1u);
    EXPECT_EQ(store.stored()[0].history[0].failures, 1);
}

TEST(DaemonCommand, RecordsEachRunAndStopsOnceTheRunningSyncHasEnded)
{
    Store store;
    std::string error;
    std::ostringstream out, err;
    StopRequest stop;
    StopAtCopy stopAtB("b.txt", stop);
    SyncPair photos = store.pair(QStringLiteral("Photos"));
    photos.watch = true;
    photos.schedule = Schedule::hourly;  // never synced: due at the first tick
    store.save({photos});
    store.left.write("a.txt", "a");
    AppModel::Options options = store.options(&stopAtB);
    options.scheduleInterval = std::chrono::milliseconds(20);

    bool heldElsewhere = false;
    // Watch the output: the schedule's run copies a.txt; then b.txt starts
    // a run by changes, which the stop meets in the middle of its apply.
    QTimer step;
    step.setInterval(10);
    QObject::connect(&step, &QTimer::timeout, [&] {
        if (out.str().find("Added 1") == std::string::npos || store.left.exists("b.txt")) return;
        SupportFolderLock other(qt(store.support.path()));
        heldElsewhere = !other.tryLock();
        store.left.write("b.txt", "b");
        store.left.write("c.txt", "c");
    });
    step.start();
    QTimer::singleShot(30'000, &step, [&] { stop.request(); });  // a hung daemon fails the test instead of the suite

    EXPECT_EQ(runDaemon(*CliOptions::parse({"daemon"}, error), options, out, err, stop), exitDone);
    step.stop();

    EXPECT_TRUE(heldElsewhere);
    std::istringstream lines(out.str());
    std::string line;
    std::vector<std::string> runs;
    while (std::getline(lines, line)) runs.push_back(line.substr(line.find("  ") + 2));  // after the time
    EXPECT_EQ(runs, (std::vector<std::string>{"Photos  Schedule  Added 1 · Updated 0 · Removed 0 · Conflicts 0 · 1 byte copied",
                                              "Photos  Changes  Sync stopped."}));
    EXPECT_EQ(err.str(),
              "kolvar-cli: 1 pair with both folders, 1 watched, 1 on a schedule; Ctrl-C or SIGTERM stops\n"
              "kolvar-cli: stopping; waiting for the running syncs to end\n"
              "kolvar-cli: stopped\n");
    const std::vector<SyncPair> stored = store.stored();
    ASSERT_EQ(stored[0].history.size(), 1u);
    EXPECT_EQ(stored[0].history[0].trigger, "Schedule");
}
