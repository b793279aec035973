/*
 * Exercises kolvar-cli's stored-pair commands in this process: the text and JSON that describe
 * pairs, runs and results, the `pairs` listing and its add, set, show and remove forms, `sync
 * --pair`, and `daemon`, each run against a temporary support folder. Store gives a test its own
 * support folder and pair folders and builds the AppModel options every command takes; pairSync
 * and pairsCommand parse arguments as the command line would and capture the exit status, standard
 * output and standard error. StopAtCopy holds one copy until a stop has been requested, so a stop
 * certainly lands while a plan is applied. Read-only and refused commands are checked by comparing
 * the pairs file byte for byte before and after.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

#include "CliCommands.h"
#include <nlohmann/json.hpp>
#include "FolderPath.h"
#include "PairStore.h"
#include "Daemon.h"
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
    // Binary mode keeps the bytes as they are, so non-UTF-8 names and line ends compare exactly; a
    // path that cannot be opened reads as an empty string.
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
    // An ASSERT inside this void helper ends only the helper, not the calling test, which goes on
    // with whatever the store holds.
    void save(const std::vector<SyncPair>& pairs) const { ASSERT_TRUE(PairStore(qt(support.path())).save(pairs)); }
    // A missing or undecodable pairs file reads as an empty list, so callers cannot tell it from a
    // store of zero pairs.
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

// Builds `sync --pair <nameOrId>`, plus `--json` when asked, and runs it against the store's
// options with the given file system.
CommandRun pairSync(const Store& store, const std::string& nameOrId, FileSystem* fileSystem = nullptr,
                    StopRequest* stop = nullptr, bool json = false)
{
    std::string error;
    std::vector<std::string> arguments{"sync", "--pair", nameOrId};
    if (json) arguments.push_back("--json");
    auto options = CliOptions::parse(arguments, error);
    std::ostringstream out, err;
    // Stands in when the caller gives no StopRequest: nothing requests it, so such a run is never
    // stopped.
    StopRequest unused;
    int status = runPairSync(*options, store.options(fileSystem), out, err, stop ? *stop : unused, false);
    return {status, out.str(), err.str()};
}

// The real disk, whose first copy of a file named `name` asks `stop` for a
// stop on the main thread and waits until that request has been made: a
// test can so stop a run that is certainly applying its plan.
class StopAtCopy : public test::FaultyFileSystem {
public:
    // The copy that blocks here must run off the main thread: the request it waits for is queued
    // to the main thread's event loop, so a copy on that thread would wait forever.
    StopAtCopy(std::string name, StopRequest& stop) : name_(std::move(name)), stop_(stop) {}

    FsStatus copyFileAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                        const std::string& toName, const CopyWatch& watch) override
    {
        // Matches by substring, so any source name containing `name_` counts; only the first match
        // waits, later ones see `requested_` set and copy at once.
        if (fromName.find(name_) != std::string::npos) {
            // The lock is held from the check through the wait; the queued lambda can set
            // `requested_` only once wait() has released it, so its notify cannot be lost.
            std::unique_lock lock(mutex_);
            if (!requested_) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [this] {
                        // The stop is requested before `requested_` is set, so when the copy
                        // resumes the stop already holds for the run.
                        stop_.request();
                        std::lock_guard guard(mutex_);
                        requested_ = true;
                        changed_.notify_all();
                    },
                    Qt::QueuedConnection);
                // The predicate also covers spurious wake-ups: the copy goes on only after the
                // lambda has run.
                changed_.wait(lock, [this] { return requested_; });
            }
        }
        return FaultyFileSystem::copyFileAt(fromFolder, fromName, toFolder, toName, watch);
    }

private:
    std::string name_;
    StopRequest& stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool requested_ = false;
};

// A plan of `changes` additions named f0, f1, …; planOf(2) holds f0 and f1.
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
    // The unit is truncated, not rounded: 7199 s is 1.99 hours and reads "1 hour ago", 1.5 days
    // reads "1 day ago"; anything under 45 s, or in the future as with -30, is "just now".
    const std::vector<std::pair<double, std::string>> cases{
        {0, "just now"},          {44.9, "just now"},      {-30, "just now"},   {45, "45 seconds ago"},
        {60, "1 minute ago"},     {7199, "1 hour ago"},    {7200, "2 hours ago"}, {1.5 * 86400, "1 day ago"},
        {14 * 86400, "2 weeks ago"}, {400 * 86400, "1 year ago"},
    };
    // Elapsed seconds are subtracted from `now`, so a positive value lies in the past.
    for (const auto& [elapsed, text] : cases) EXPECT_EQ(agoText(now - elapsed, now), text) << elapsed;
}

TEST(StoredPairOutput, PairsLineUpByCharactersAndSayWhatNeedsAttention)
{
    const Timestamp now = 1'800'000'000;
    // These pairs are made without a name: the listing shows the last part of the left folder
    // (Photos, Café, a\nb) or "New pair" when there is none.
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

    const std::vector<PairListing> pairs{PairListing::of(photos, {}), PairListing::of(docs, waiting),
                                         PairListing::of(drive, failed), PairListing::of(fresh, {})};
    // Columns pad by characters, not bytes: "Café" (4 characters) gets six spaces like "Photos"
    // gets four, reaching 10. The path column spans the longest entry, "/srv/Photos →
    // /media/backup/Photos" at 34 characters, so the 26 of the Café row take 8 spaces plus the 2
    // of the gap. The newline in a folder name is shown as the two characters \n.
    EXPECT_EQ(pairsText(pairs, now),
              "Photos    mirror  /srv/Photos → /media/backup/Photos  Even · synced 2 hours ago\n"
              "Café      twoWay  /srv/Café ↔ /srv/Café copy          2 changes waiting\n"
              "a\\nb      mirror  /srv/a\\nb → /media/gone             Needs attention · Can't find /media/gone. Is the drive connected?\n"
              "New pair  mirror  (none) → (none)                     Choose folders\n");

}

TEST(StoredPairOutput, PairsJsonGivesCountsAndStatesNotDisplayText)
{
    const Timestamp now = 1'800'000'000;
    SyncPair photos = SyncPair::make(QStringLiteral("/srv/Photos"), QStringLiteral("/media/caf\u00e9"));
    photos.lastSync = now - 7200;
    photos.history.push_back(RunRecord{});
    PairRuntime waiting;
    SyncPlan plan = planOf(2);
    // A removal of the folder "Old" on the right, so the plan holds 3 changes: 2 additions and 1
    // removal.
    plan.changes.push_back(Change{Change::Kind::remove, "Old", Side::right, true});
    plan.removing = {5, 300};  // the folder and the four files it holds
    waiting.plan = plan;
    const SyncPair fresh = SyncPair::make(std::nullopt, std::nullopt);

    const auto document = nlohmann::json::parse(pairsJson({PairListing::of(photos, waiting), PairListing::of(fresh, {})}));
    EXPECT_EQ(document["format"], 1);
    const auto& first = document["pairs"][0];
    EXPECT_EQ(first["id"], idText(photos.id).toStdString());
    EXPECT_EQ(first["state"], "changesWaiting");
    // `changes` totals the plan (2 + 1), while `counts` splits it by kind, listing kinds with none
    // as 0.
    EXPECT_EQ(first["changes"], 3);
    EXPECT_EQ(first["counts"], (nlohmann::json{{"add", 2}, {"update", 0}, {"remove", 1}, {"conflict", 0}}));
    EXPECT_EQ(first["removing"], (nlohmann::json{{"items", 5}, {"bytes", 300}}));
    EXPECT_EQ(first["rightPath"], "/media/caf\u00e9");
    EXPECT_EQ(first["schedule"], 0);
    EXPECT_EQ(first["useTrash"], true);
    // lastSync is written as an ISO 8601 UTC text with milliseconds; `runs` is the number of
    // history entries, not the entries.
    EXPECT_EQ(first["lastSync"], "2027-01-15T06:00:00.000Z");
    EXPECT_EQ(first["runs"], 1);
    const auto& second = document["pairs"][1];
    EXPECT_EQ(second["state"], "chooseFolders");
    // A pair without folders or a plan gives explicit nulls for these keys rather than leaving
    // them out.
    EXPECT_TRUE(second["leftPath"].is_null() && second["changes"].is_null() && second["removing"].is_null() &&
                second["lastSync"].is_null());
}

TEST(StoredPairOutput, RunsReadAsTheirRecordOrWhyThereIsNone)
{
    RunRecord even;
    // A record whose counts are all zero reads as even rather than as four zero counts.
    EXPECT_EQ(recordText(even), "Even · nothing to change");

    RunRecord failing;
    failing.added = 2;
    failing.bytes = 1234;
    failing.failures = 3;
    failing.message = QStringLiteral("Docs/a.txt: Permission denied");
    // Once anything happened, all four counts show, zeros included; 1234 bytes reads "1.2 kB",
    // decimal units with one decimal, and the failure count comes with the first failure's
    // message.
    EXPECT_EQ(recordText(failing), "Added 2 · Updated 0 · Removed 0 · Conflicts 0 · 1.2 kB copied · 3 items couldn't "
                                   "be synced, the first: Docs/a.txt: Permission denied");

    // Fields in order: pair id, trigger, no record, error message, held back.
    SyncResult heldBack{QUuid::createUuid(), QStringLiteral("Changes"), std::nullopt,
                        QStringLiteral("Held back an automatic sync that would remove 30 items. Review the changes, then sync."),
                        true};
    EXPECT_EQ(resultLine(heldBack, QStringLiteral("Photos"), "2027-01-15 06:00:00"),
              "2027-01-15 06:00:00  Photos  Changes  Held back an automatic sync that would remove 30 items. Review the "
              "changes, then sync.\n");
    // The result document is compact, ends with a newline, and writes the missing record as null.
    EXPECT_EQ(resultJson(heldBack, QStringLiteral("Photos")),
              "{\"format\":1,\"pair\":\"" + idText(heldBack.pairId).toStdString() +
                  "\",\"name\":\"Photos\",\"trigger\":\"Changes\",\"record\":null,\"error\":\"Held back an automatic sync "
                  "that would remove 30 items. Review the changes, then sync.\",\"heldBack\":true}\n");
    // A result with neither a record nor an error reads as a stopped sync.
    SyncResult scanStopped;
    scanStopped.trigger = QStringLiteral("Schedule");
    EXPECT_EQ(resultText(scanStopped), "Sync stopped.");
}

// A pair whose folder is a file is told as that, not as a drive to connect,
// in the text and in the JSON; a folder that is gone still asks for the
// drive.
TEST(PairsCommand, AFolderThatIsAFileIsSaidAsSuch)
{
    Store store;
    store.left.write("notes.txt", "a file, not a folder");
    SyncPair file = SyncPair::make(qt(store.left / "notes.txt"), qt(store.right.path()));
    file.name = QStringLiteral("File");
    SyncPair gone = SyncPair::make(qt(store.left / "gone"), qt(store.right.path()));
    gone.name = QStringLiteral("Gone");
    store.save({file, gone});
    // HOME is pointed at the left folder so paths under it are shown shortened with ~; the old
    // value is put back at the end.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", store.left.path().c_str(), 1);

    std::string error;
    std::ostringstream out, err, json;
    EXPECT_EQ(runPairs(*CliOptions::parse({"pairs"}, error), store.options(), out, err), exitDone);
    EXPECT_NE(out.str().find("Needs attention \u00B7 ~/notes.txt is not a folder.\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Needs attention \u00B7 Can't find ~/gone. Is the drive connected?\n"), std::string::npos)
        << out.str();
    EXPECT_EQ(runPairs(*CliOptions::parse({"pairs", "--json"}, error), store.options(), json, err), exitDone);
    EXPECT_NE(json.str().find("\"error\":\"~/notes.txt is not a folder.\""), std::string::npos) << json.str();
    setenv("HOME", home.c_str(), 1);
}

// With --json, a stored pair that cannot be synced says why in a document.
TEST(PairSyncCommand, ARefusalWithJsonIsADocument)
{
    Store store;
    SyncPair gone = SyncPair::make(qt(store.left / "gone"), qt(store.right.path()));
    gone.name = QStringLiteral("Gone");
    store.save({gone});
    const CommandRun refused = pairSync(store, "Gone", nullptr, nullptr, true);
    EXPECT_EQ(refused.status, exitCannotStart);
    const auto document = nlohmann::json::parse(refused.out);
    EXPECT_EQ(document["error"]["kind"], "cannotStart");
    // The JSON message is the same text that goes to standard error, which adds the "kolvar-cli: "
    // prefix and a newline.
    EXPECT_EQ("kolvar-cli: " + document["error"]["message"].get<std::string>() + "\n", refused.err);
    // An unknown name is refused with the same kind as a folder that is gone.
    const CommandRun unknown = pairSync(store, "Nope", nullptr, nullptr, true);
    EXPECT_EQ(nlohmann::json::parse(unknown.out)["error"]["kind"], "cannotStart");
}

// The man page's account of when a watched change is synced follows the
// watcher's gathering time and the delay before a sync: a change of either
// must change the page too.
TEST(DaemonCommand, TheManPageTellsTheWatchTimingsInUse)
{
    const AppModel::Options defaults;
    EXPECT_EQ(defaults.watcherLatency, 1.5);
    EXPECT_EQ(defaults.changeDelay, std::chrono::milliseconds(2'000));
    std::string man = readFile(std::string(KOLVAR_PACKAGING_DIR) + "/man/kolvar-cli.1");
    // Line breaks in the man source become spaces so the sentence matches wherever the page wraps
    // it.
    std::replace(man.begin(), man.end(), '\n', ' ');
    EXPECT_NE(man.find("gathers later ones for one and a half seconds, and a sync starts two seconds after its last "
                       "report"),
              std::string::npos);
}

TEST(PairsCommand, ListsTheComparedStatusWithoutTouchingTheStore)
{
    Store store;
    store.left.write("a.txt", "a");
    store.save({store.pair(QStringLiteral("Photos")), SyncPair::make(std::nullopt, std::nullopt)});
    // The app owns the store meanwhile; listing only reads.
    SupportFolderLock owner(qt(store.support.path()));
    // The lock is taken by this very process, so any write the listing tried would meet a held
    // store.
    ASSERT_TRUE(owner.tryLock());
    const std::string before = readFile(store.pairsFile());
    const auto listingBefore = store.support.listing();

    std::string error;
    std::ostringstream out, err;
    EXPECT_EQ(runPairs(*CliOptions::parse({"pairs"}, error), store.options(), out, err), exitDone);
    // a.txt exists only on the left, hence one change waiting. The second row pads its path column
    // to the first: "(none) → (none)" is 15 characters against left + 3 + right, so it takes left
    // + right - 12 spaces before the gap.
    EXPECT_EQ(out.str(), "Photos    mirror  " + store.left.path() + " → " + store.right.path() +
                             "  1 change waiting\n"
                             "New pair  mirror  (none) → (none)" +
                             std::string(store.left.path().size() + store.right.path().size() - 12, ' ') +
                             "  Choose folders\n");
    EXPECT_EQ(err.str(), "");

    std::ostringstream json;
    EXPECT_EQ(runPairs(*CliOptions::parse({"pairs", "--json"}, error), store.options(), json, err), exitDone);
    EXPECT_EQ(json.str().substr(0, 2), "{\"");
    EXPECT_NE(json.str().find("\"state\":\"changesWaiting\""), std::string::npos) << json.str();

    EXPECT_EQ(readFile(store.pairsFile()), before);
    // The support folder's listing, taken after the lock was made, proves the listing leaves no
    // file behind.
    EXPECT_EQ(store.support.listing(), listingBefore);

    // A damaged file is no empty list: it says where and what is wrong.
    store.support.write("pairs.json", "[{\"id\":1}]");
    std::ostringstream none, damaged;
    EXPECT_EQ(runPairs(*CliOptions::parse({"pairs"}, error), store.options(), none, damaged), exitCannotStart);
    EXPECT_EQ(damaged.str(), "kolvar-cli: " + store.pairsFile() +
                                 " cannot be read as a list of pairs: pair 1: \"id\" is 1, not an id such as "
                                 "\"1B4E28BA-2FA1-11D2-883F-0016D3CCA427\"\n"
                                 "kolvar-cli: mend it, or let the next change of the pairs keep it aside and start afresh\n");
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
    // "Added 2" counts the folder Docs and the file in it; the 5 bytes are those of "hello".
    EXPECT_EQ(first.out, "Added 2 · Updated 0 · Removed 0 · Conflicts 0 · 5 bytes copied\n");
    EXPECT_EQ(store.right.read("Docs/a.txt"), "hello");
    std::vector<SyncPair> stored = store.stored();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].history.size(), 1u);
    const RunRecord& record = stored[0].history[0];
    EXPECT_EQ(record.trigger, "Manual");
    EXPECT_EQ(record.added, 2);
    EXPECT_EQ(record.bytes, 5);
    // A recorded run sets lastSync to that run's own date.
    EXPECT_EQ(stored[0].lastSync, record.date);

    // By its id in lower case; nothing left to do moves lastSync only.
    CommandRun again = pairSync(store, idText(photos.id).toLower().toStdString(), nullptr, nullptr, true);
    EXPECT_EQ(again.status, exitDone) << again.err;
    EXPECT_TRUE(again.out.starts_with("{\"format\":1,\"pair\":\"" + idText(photos.id).toStdString() + "\",\"name\":\"Photos\""))
        << again.out;
    EXPECT_NE(again.out.find("\"trigger\":\"Manual\",\"record\":{"), std::string::npos) << again.out;
    stored = store.stored();
    // A run with nothing to change adds no history entry yet moves lastSync later.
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

    // Each refusal has its own message: an unknown name, a name shared by two pairs (listing each
    // id with its folders), a pair missing its right folder, and a right folder that is gone.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Nope", "kolvar-cli: no stored pair is named 'Nope' or has that id; 'kolvar-cli pairs' lists them\n"},
        {"Twin", "kolvar-cli: 2 pairs are named 'Twin'; give one of their ids instead:\n  " +
                     idText(twin.id).toStdString() + "  " + store.left.path() + " → " + store.right.path() + "\n  " +
                     idText(otherTwin.id).toStdString() + "  " + store.left.path() + " → " + store.right.path() + "\n"},
        {"Unset", "kolvar-cli: 'Unset' has no right folder yet; set it with --right in kolvar-cli pairs set\n"},
        {"Gone", "kolvar-cli: Can't find " + store.right.path() + "/gone. Is the drive connected?\n"},
    };
    for (const auto& [name, message] : cases) {
        CommandRun run = pairSync(store, name);
        EXPECT_EQ(run.status, exitCannotStart) << name;
        EXPECT_EQ(run.err, message);
        EXPECT_EQ(run.out, "");
    }
    // None of the refusals writes the pairs file.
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

    // The refusal names the process holding the lock, by its name from /proc/self/comm without the
    // trailing newline, and its pid; here that is the test itself.
    const std::string inUse = "kolvar-cli: the stored pairs are in use by " +
                              readFile("/proc/self/comm").substr(0, readFile("/proc/self/comm").size() - 1) +
                              " (pid " + std::to_string(::getpid()) + "); quit it, then try again\n";
    CommandRun sync = pairSync(store, "Photos");
    EXPECT_EQ(sync.status, exitCannotStart);
    EXPECT_EQ(sync.err, inUse);

    std::string error;
    std::ostringstream out, err;
    StopRequest stop;
    // The daemon is refused the same way as a single sync, before anything is copied.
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
    // A stopped run ends with exitCancelled: a.txt, copied before the stop, stays; c.txt is never
    // reached.
    EXPECT_EQ(stopped.status, exitCancelled);
    EXPECT_EQ(stopped.err, "kolvar-cli: stopped; the changes made so far stay in place\n");
    EXPECT_TRUE(store.right.exists("a.txt"));
    EXPECT_FALSE(store.right.exists("c.txt"));
    EXPECT_TRUE(store.stored()[0].history.empty());
    // A stopped run writes neither a history entry nor lastSync.
    EXPECT_FALSE(store.stored()[0].lastSync);

    store.left.write("d.txt", "d");
    test::FaultyFileSystem faulty;
    // Copies whose name matches c.txt fail with EACCES, so this run has one item failure.
    faulty.fail(test::FaultyFileSystem::Operation::copyFile, EACCES, "c.txt");
    CommandRun failing = pairSync(store, "Photos", &faulty);
    EXPECT_EQ(failing.status, exitItemFailures);
    // The stop above came during b.txt's copy, which it ended: b.txt comes now.
    EXPECT_EQ(failing.out, "Added 2 · Updated 0 · Removed 0 · Conflicts 0 · 2 bytes copied · 1 item couldn't be synced, "
                           "the first: c.txt: Permission denied\n");
    ASSERT_EQ(store.stored()[0].history.size(), 1u);
    // A run with item failures ends with exitItemFailures and is still recorded, with its failure
    // count.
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
    store.save({photos});
    store.left.write("a.txt", "a");  // made while nothing ran
    // All of the daemon's copies pass through stopAtB, so the first copy of b.txt requests the
    // stop.
    AppModel::Options options = store.options(&stopAtB);

    bool heldElsewhere = false;
    // Watch the output: the check at start copies a.txt; then b.txt starts
    // a run by changes, which the stop meets in the middle of its apply.
    QTimer step;
    step.setInterval(10);
    QObject::connect(&step, &QTimer::timeout, [&] {
        // Waits for the first run's output; once b.txt exists this step does nothing, so the files
        // are written once.
        if (out.str().find("Added 1") == std::string::npos || store.left.exists("b.txt")) return;
        SupportFolderLock other(qt(store.support.path()));
        // The daemon holds the support folder's lock while it runs, so a second lock in this
        // process fails.
        heldElsewhere = !other.tryLock();
        store.left.write("b.txt", "b");
        store.left.write("c.txt", "c");
    });
    step.start();
    // The stop on the timer ends the daemon after 30 seconds if nothing else has.
    QTimer::singleShot(30'000, &step, [&] { stop.request(); });  // a hung daemon fails the test instead of the suite

    // The stop that came mid-run ends the daemon with exitDone, after the running sync has ended,
    // as its messages on standard error show.
    EXPECT_EQ(runDaemon(*CliOptions::parse({"daemon"}, error), options, out, err, stop), exitDone);
    step.stop();

    EXPECT_TRUE(heldElsewhere);
    std::istringstream lines(out.str());
    std::string line;
    std::vector<std::string> runs;
    while (std::getline(lines, line)) runs.push_back(line.substr(line.find("  ") + 2));  // after the time
    EXPECT_EQ(runs, (std::vector<std::string>{"Photos  Changes  Added 1 · Updated 0 · Removed 0 · Conflicts 0 · 1 byte copied",
                                              "Photos  Changes  Sync stopped."}));
    EXPECT_EQ(err.str(),
              "kolvar-cli: 1 pair with both folders, 1 watched, 0 on a schedule; Ctrl-C or SIGTERM stops\n"
              "kolvar-cli: stopping; waiting for the running syncs to end\n"
              "kolvar-cli: stopped\n");
    const std::vector<SyncPair> stored = store.stored();
    // Only the completed run is recorded; the stopped one shows in the output as "Sync stopped."
    // but leaves no history.
    ASSERT_EQ(stored[0].history.size(), 1u);
    EXPECT_EQ(stored[0].history[0].trigger, "Changes");
}

namespace {

// Dispatches on the parsed command: `pairs show` to runPairShow, the bare listing to runPairs, and
// any other pairs form (add, set, remove) to runPairEdit.
CommandRun pairsCommand(const Store& store, const std::vector<std::string>& arguments)
{
    std::string error;
    auto options = CliOptions::parse(arguments, error);
    EXPECT_TRUE(options) << error;
    // A parse failure fails the test and comes back as a refusal carrying the parser's message.
    if (!options) return {exitCannotStart, "", error};
    std::ostringstream out, err;
    int status;
    if (options->command == Command::pairsShow) status = runPairShow(*options, store.options(), out, err);
    else if (options->command == Command::pairs) status = runPairs(*options, store.options(), out, err);
    else status = runPairEdit(*options, store.options(), out, err);
    return {status, out.str(), err.str()};
}

}  // namespace

TEST(PairsEditCommands, AddSetShowAndRemoveStoreWhatTheAppStores)
{
    Store store;
    store.right.write("keep.txt", "k");
    // The left path is given with a trailing slash and stored without it, as `expected` built from
    // the bare path shows.
    CommandRun added = pairsCommand(store, {"pairs", "add", "Photos", store.left.path() + "/", store.right.path(),
                                            "--mode", "two-way", "--exclude", "*.tmp", "--watch", "--schedule", "hourly",
                                            "--no-trash"});
    ASSERT_EQ(added.status, exitDone) << added.err;
    std::vector<SyncPair> stored = store.stored();
    ASSERT_EQ(stored.size(), 1u);
    SyncPair expected = SyncPair::make(qt(store.left.path()), qt(store.right.path()));
    expected.id = stored[0].id;
    expected.name = QStringLiteral("Photos");
    expected.mode = SyncMode::twoWay;
    expected.excludes << QStringLiteral("*.tmp");
    expected.watch = true;
    expected.schedule = Schedule::hourly;
    expected.useTrash = false;
    EXPECT_EQ(stored[0], expected);
    // New pairs leave the system's folders of Linux volumes out.
    for (const char* pattern : {".Trash-*", "lost+found", ".nfs*", ".kolvar-*"})
        EXPECT_TRUE(stored[0].excludes.contains(QString::fromLatin1(pattern))) << pattern;
    // The first line of the add output is the name followed by the new pair's id in parentheses.
    EXPECT_EQ(added.out.substr(0, added.out.find('\n')), "Photos  (" + idText(expected.id).toStdString() + ")");

    // Each refusal comes before any write: a duplicate name, nested folders, both sides the same
    // folder, removing an exclusion the pair lacks, a set with no change, and removing an unknown
    // pair.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused{
        {{"pairs", "add", "Photos", store.left.path(), store.right / "other"},
         "kolvar-cli: a pair named 'Photos' exists already; pick another name, so that commands can tell them apart\n"},
        {{"pairs", "add", "Nested", store.left.path(), store.left / "inner"},
         "kolvar-cli: one folder is inside the other; pick two separate folders\n"},
        {{"pairs", "set", "Photos", "--right", store.left.path()},
         "kolvar-cli: both sides are the same folder; pick two separate folders\n"},
        {{"pairs", "set", "Photos", "--no-exclude", "*.bak"}, "kolvar-cli: '*.bak' is not one of the pair's exclusion patterns\n"},
        {{"pairs", "set", "Photos"}, "kolvar-cli: nothing to change; kolvar-cli help pairs set lists what can be\n"},
        {{"pairs", "remove", "Nope"}, "kolvar-cli: no stored pair is named 'Nope' or has that id; 'kolvar-cli pairs' lists them\n"},
    };
    const std::string before = readFile(store.pairsFile());
    for (const auto& [arguments, message] : refused) {
        CommandRun run = pairsCommand(store, arguments);
        EXPECT_EQ(run.status, exitCannotStart) << testing::PrintToString(arguments);
        EXPECT_EQ(run.err, message);
    }
    EXPECT_EQ(readFile(store.pairsFile()), before);

    // A change keeps the id, the history and whatever was not given.
    pairSync(store, "Photos");
    const std::size_t runs = store.stored()[0].history.size();
    ASSERT_EQ(runs, 1u);
    CommandRun set = pairsCommand(store, {"pairs", "set", "Photos", "--name", "Pictures", "--mode", "mirror", "--trash",
                                          "--no-exclude", "*.tmp", "--schedule", "never"});
    ASSERT_EQ(set.status, exitDone) << set.err;
    stored = store.stored();
    expected.name = QStringLiteral("Pictures");
    expected.mode = SyncMode::mirror;
    expected.useTrash = true;
    expected.excludes.removeOne(QStringLiteral("*.tmp"));
    // `--schedule never` is stored as Schedule::off and shown again as "never".
    expected.schedule = Schedule::off;
    expected.history = stored[0].history;
    expected.lastSync = stored[0].lastSync;
    EXPECT_EQ(stored[0], expected);

    CommandRun show = pairsCommand(store, {"pairs", "show", "Pictures"});
    EXPECT_EQ(show.status, exitDone);
    EXPECT_NE(show.out.find("  mode      mirror\n"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("  watch     on\n  schedule  never\n"), std::string::npos) << show.out;
    // History is shown newest first, each entry with its trigger and record text.
    EXPECT_NE(show.out.find("history, newest first:\n  "), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("  Manual    Added 1 · Updated 0 · Removed 0 · Conflicts 0 · 1 byte copied\n"), std::string::npos)
        << show.out;
    const auto json = nlohmann::json::parse(pairsCommand(store, {"pairs", "show", "--json", "Pictures"}).out);
    EXPECT_EQ(json["format"], 1);
    EXPECT_EQ(json["pair"]["history"][0]["trigger"], "Manual");
    EXPECT_EQ(json["pair"]["history"][0]["added"], 1);

    // Removal by id takes the pair out of the store only; keep.txt on the right is untouched.
    CommandRun removed = pairsCommand(store, {"pairs", "remove", idText(expected.id).toStdString()});
    EXPECT_EQ(removed.status, exitDone) << removed.err;
    EXPECT_EQ(removed.out, "Removed 'Pictures'; its folders and files are left as they are\n");
    EXPECT_TRUE(store.stored().empty());
    EXPECT_EQ(store.right.read("keep.txt"), "k");
}

TEST(PairSyncCommand, ManyRemovalsAreRefusedWithoutATerminalAndNotRecorded)
{
    Store store;
    // The right holds 25 one-byte files and the left none, so a mirror plan removes all 25: more
    // than half of the larger folder's 25 items.
    for (int i = 0; i < 25; ++i) store.right.write("f" + std::to_string(i), "x");
    store.save({store.pair(QStringLiteral("Backup"))});

    CommandRun refused = pairSync(store, "Backup");
    EXPECT_EQ(refused.status, exitCannotStart);
    EXPECT_TRUE(refused.err.starts_with("kolvar-cli: This sync would remove many items: 25 (25 bytes), more than half "
                                        "of the 25 items in the larger folder. Nothing was changed."))
        << refused.err;
    // Nothing was changed: all 25 files stay and no run is recorded.
    EXPECT_EQ(store.right.listing().size(), 25u);
    EXPECT_TRUE(store.stored()[0].history.empty());

    std::string error;
    std::ostringstream out, err;
    StopRequest stop;
    // With --yes the same sync goes ahead, empties the right folder and records one run.
    EXPECT_EQ(runPairSync(*CliOptions::parse({"sync", "--pair", "Backup", "--yes"}, error), store.options(), out, err, stop,
                          false),
              exitDone)
        << err.str();
    EXPECT_TRUE(store.right.listing().empty());
    EXPECT_EQ(store.stored()[0].history.size(), 1u);
}

// A folder whose name is not UTF-8 is stored as its own bytes: the pair
// syncs that folder, never the one whose name holds U+FFFD in its place,
// and the folder is shown escaped.
TEST(PairsEditCommands, AFolderNamedInBytesThatAreNotUtf8IsStoredAndSyncedAsItself)
{
    Store store;
    // The pair's left folder has the byte 0xFF in its name; the decoy's name holds the UTF-8
    // encoding of U+FFFD in its place.
    const std::string left = store.left / "L\xff";
    const std::string decoy = store.left / "L\xef\xbf\xbd";
    store.left.write("L\xff/mine.txt", "mine");
    store.left.write("L\xef\xbf\xbd/decoy.txt", "decoy");

    CommandRun added = pairsCommand(store, {"pairs", "add", "Latin", left, store.right.path()});
    ASSERT_EQ(added.status, exitDone) << added.err;
    // A name that is not UTF-8 is stored in the pairs file as an object with a "bytes" key rather
    // than as a string.
    EXPECT_NE(readFile(store.pairsFile()).find("\"leftPath\":{\"bytes\":\""), std::string::npos);
    const std::vector<SyncPair> stored = store.stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(folderpath::toBytes(*stored[0].leftPath), left);

    CommandRun synced = pairSync(store, "Latin");
    ASSERT_EQ(synced.status, exitDone) << synced.err;
    // Only the file from the byte-named folder arrives, proving the sync opened that folder and
    // not the decoy.
    EXPECT_EQ(store.right.listing(), (std::set<std::string>{"mine.txt"}));

    CommandRun shown = pairsCommand(store, {"pairs", "show", "Latin"});
    // The text view escapes the byte as \xFF and never writes it raw.
    EXPECT_NE(shown.out.find("L\\xFF"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find("L\xff"), std::string::npos);
    // JSON carries the byte as the lone surrogate U+DCFF.
    const std::string json = pairsCommand(store, {"pairs", "show", "--json", "Latin"}).out;
    EXPECT_NE(json.find("/L\\udcff\""), std::string::npos) << json;
}
