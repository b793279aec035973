// Syncs of real folders through the model: endings, records, hold-back,
// cancellation and deletion during a run.

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <algorithm>
#include <filesystem>
#include <thread>

#include "GateFileSystem.h"
#include "ModelTestSupport.h"
#include "Executor/ProgressThrottle.h"

using namespace kolvar;
using namespace kolvar::test;

namespace {

const QString manual = AppModel::manualTrigger;

QString path(const TempFolder& folder) { return QString::fromStdString(folder.path()); }

// A model in its own support folder with one mirror pair of two real folders.
struct Fixture {
    explicit Fixture(FileSystem* disk = nullptr)
    {
        AppModel::Options options = quickOptions(support.path());
        options.fileSystem = disk;
        model = std::make_unique<AppModel>(options);
        id = model->addPair(path(left), path(right));
        model->setUseTrash(idText(id), false);
    }
    SyncPair pair() const { return *model->pair(id); }
    PairRuntime state() const { return model->state(id); }
    std::vector<SyncPair> stored() const { return *PairStore::decode(readAll(support.pairsFile()).toStdString()); }

    SupportFolder support;
    TempFolder left, right;
    std::unique_ptr<AppModel> model;
    QUuid id;
};

std::optional<SyncResult> waitForEnd(QSignalSpy& finished)
{
    if (finished.isEmpty() && !finished.wait(10'000)) return std::nullopt;
    return finished.takeFirst().at(0).value<SyncResult>();
}

}  // namespace

class SyncRunTests : public QObject {
    Q_OBJECT

private slots:
    void manualSyncAppliesRecordsAndWrites()
    {
        Fixture f;
        f.left.write("a.txt", "alpha");
        f.left.write("Docs/b.txt", "beta");
        f.right.write("old.txt", "gone");
        std::optional<SyncProgress> lastProgress;
        connect(f.model.get(), &AppModel::runtimeChanged, [&](const QUuid&) {
            if (auto progress = f.state().progress) lastProgress = progress;
        });

        auto result = f.model->syncAndWait(f.id);
        QVERIFY(result && result->record);
        QCOMPARE(f.right.listing(), (std::set<std::string>{"Docs", "Docs/b.txt", "a.txt"}));
        const RunRecord& record = *result->record;
        QCOMPARE(record.added, 3);
        QCOMPARE(record.removed, 1);
        QCOMPARE(record.bytes, 9);
        QCOMPARE(record.failures, 0);
        QCOMPARE(record.trigger, manual);
        QVERIFY(!record.message && record.duration > 0);

        const PairRuntime state = f.state();
        QCOMPARE(state.phase, PairRuntime::Phase::idle);
        QVERIFY(state.plan && state.plan->isEmpty());  // the scan after the run
        QVERIFY(!state.error && !state.progress && !state.heldBack);
        QVERIFY(state.quietUntil > now());
        QVERIFY2(lastProgress && lastProgress->completed == lastProgress->total, "the final report always arrives");

        QCOMPARE(f.pair().lastSync, std::optional<Timestamp>(record.date));
        QCOMPARE(f.pair().history, std::vector<RunRecord>{record});
        QCOMPARE(f.stored().front(), f.pair());
    }

    // Syncs that would remove more than 20 items and more than
    // half of the larger tree wait for the user, unless the user confirmed them.
    void holdBack_data()
    {
        QTest::addColumn<int>("removals");
        QTest::addColumn<int>("treeSize");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("heldBack");
        QTest::newRow("21 of 41") << 21 << 41 << "Changes" << false << true;
        QTest::newRow("21 of 42") << 21 << 42 << "Changes" << false << false;
        QTest::newRow("20 of 20") << 20 << 20 << "Schedule" << false << false;
        QTest::newRow("all 30, scheduled") << 30 << 30 << "Schedule" << false << true;
        // A sync by hand that nobody was asked about (the sidebar, Sync All,
        // a pair never compared) is held back too; one confirmed is not.
        QTest::newRow("all 30, manual") << 30 << 30 << "Manual" << false << true;
        QTest::newRow("all 30, manual, confirmed") << 30 << 30 << "Manual" << true << false;
    }

    void holdBack()
    {
        QFETCH(int, removals);
        QFETCH(int, treeSize);
        QFETCH(QString, trigger);
        QFETCH(bool, confirmed);
        QFETCH(bool, heldBack);
        Fixture f;
        for (int i = 0; i < treeSize - removals; ++i) writeSame(f.left, f.right, "kept" + std::to_string(i));
        for (int i = 0; i < removals; ++i) f.right.write("extra" + std::to_string(i), "x");

        auto result = f.model->syncAndWait(f.id, trigger,
                                           confirmed ? AppModel::ManyRemovals::allow : AppModel::ManyRemovals::holdBack);
        QVERIFY(result);
        QCOMPARE(result->heldBack, heldBack);
        const PairRuntime state = f.state();
        if (heldBack) {
            const QString kind = trigger == AppModel::manualTrigger ? QStringLiteral("a sync") : QStringLiteral("an automatic sync");
            QCOMPARE(state.heldBack, std::optional<std::int64_t>(removals));
            QCOMPARE(*state.error,
                     QStringLiteral("Held back %1 that would remove %2 items. Review the changes, then sync.").arg(kind).arg(removals));
            QCOMPARE(state.plan->count(Change::Kind::remove), std::size_t(removals));
            QCOMPARE(f.right.listing().size(), std::size_t(treeSize));
            QVERIFY(!f.pair().lastSync && f.pair().history.empty() && !result->record);
        } else {
            QVERIFY(!state.heldBack && !state.error && result->record);
            QCOMPARE(result->record->removed, removals);
            QCOMPARE(f.right.listing().size(), std::size_t(treeSize - removals));
        }
    }

    // A backup of three folders against an empty source: three lines of the
    // plan, 39 items, held back and counted as 39.
    void holdBackCountsWhatRemovedFoldersHold()
    {
        Fixture f;
        for (const std::string year : {"2019", "2020", "2021"})
            for (int i = 0; i < 12; ++i) f.right.write(year + "/" + std::to_string(i) + ".jpg", "photo");

        auto result = f.model->syncAndWait(f.id, AppModel::changesTrigger);
        QVERIFY(result);
        QVERIFY(result->heldBack);
        QCOMPARE(f.state().plan->count(Change::Kind::remove), std::size_t(3));
        QCOMPARE(f.state().heldBack, std::optional<std::int64_t>(39));
        QCOMPARE(*f.state().error,
                 QStringLiteral("Held back an automatic sync that would remove 39 items. Review the changes, then sync."));
        QCOMPARE(f.right.listing().size(), std::size_t(39));

        // Confirmed, the run's record counts the 39 items that went, not
        // the three lines of the plan.
        result = f.model->syncAndWait(f.id, AppModel::manualTrigger, AppModel::ManyRemovals::allow);
        QVERIFY(result && result->record);
        QCOMPARE(result->record->removed, 39);
        QVERIFY(f.right.listing().empty());
    }

    void heldBackNoticeStaysUntilTheNextSync()
    {
        Fixture f;
        for (int i = 0; i < 25; ++i) f.right.write("extra" + std::to_string(i), "x");
        f.model->syncAndWait(f.id, AppModel::changesTrigger);
        QCOMPARE(f.state().heldBack, std::optional<std::int64_t>(25));

        QVERIFY(f.model->preview(f.id));
        QTRY_VERIFY(!f.state().isBusy());
        QVERIFY(!f.state().error);
        QCOMPARE(f.state().heldBack, std::optional<std::int64_t>(25));

        // The user reviewed the removals and confirmed them.
        QVERIFY(f.model->sync(f.id, manual, std::nullopt, AppModel::ManyRemovals::allow));
        QVERIFY(!f.state().heldBack);  // cleared as the sync starts
        QTRY_VERIFY(!f.state().isBusy());
        QVERIFY(f.right.listing().empty());
    }

    void nothingToDoIsRecordedOnlyOnce()
    {
        Fixture f;
        writeSame(f.left, f.right, "same.txt");
        auto first = f.model->syncAndWait(f.id);
        QVERIFY(first && first->record && first->record->itemCount() == 0);
        QCOMPARE(f.pair().history.size(), 1u);
        QTest::qWait(5);
        auto second = f.model->syncAndWait(f.id);
        QCOMPARE(f.pair().history.size(), 1u);
        QCOMPARE(f.pair().history.front(), *first->record);
        QCOMPARE(f.pair().lastSync, std::optional<Timestamp>(second->record->date));
        QVERIFY(second->record->date > first->record->date);
    }

    void historyKeepsTheNewestFifty()
    {
        Fixture f;
        std::vector<RunRecord> old;
        for (int i = 0; i < 50; ++i) {
            RunRecord record;
            record.id = QUuid::createUuid();
            record.date = 1'700'000'000 - i;
            record.added = 1;
            record.trigger = manual;
            old.push_back(record);
        }
        f.model->update(f.id, [&](SyncPair& pair) { pair.history = old; });
        f.left.write("new.txt", "n");
        auto result = f.model->syncAndWait(f.id);
        const auto& history = f.pair().history;
        QCOMPARE(history.size(), 50u);
        QCOMPARE(history.front(), *result->record);
        QCOMPARE(history.back(), old[48]);
        QCOMPARE(f.stored().front().history, history);
    }

    void itemFailuresAreCountedAndTheFirstNamed()
    {
        FaultyFileSystem disk;
        Fixture f(&disk);
        for (auto name : {"bad1.txt", "bad2.txt", "bad3.txt", "good.txt"}) f.left.write(name, name);
        // Whichever way a copy is put in place, it fails for these files.
        disk.fail(FaultyFileSystem::Operation::replace, ENOSPC, "bad");
        disk.fail(FaultyFileSystem::Operation::move, ENOSPC, "bad");

        auto result = f.model->syncAndWait(f.id);
        QVERIFY(result && result->record);
        QCOMPARE(result->record->failures, 3);
        QCOMPARE(result->record->added, 1);
        QCOMPARE(*f.state().error, QStringLiteral("3 items couldn't be synced: see the list below."));
        QVERIFY2(result->record->message->startsWith(QStringLiteral("bad1.txt: ")), qPrintable(*result->record->message));
        QVERIFY(f.pair().lastSync);
        QCOMPARE(f.state().plan->changes.size(), 3u);  // what is still to do

        // Each failed item is named with its reason, on the pair's screen and
        // in the history record it keeps, as stored.
        const std::vector<RunNote>& notes = result->record->notes;
        QCOMPARE(notes.size(), 3u);
        std::set<QString> named;
        for (const RunNote& note : notes) {
            QCOMPARE(note.kind, RunNote::Kind::failed);
            QVERIFY2(note.reason.contains(QStringLiteral("space"), Qt::CaseInsensitive), qPrintable(note.reason));
            named.insert(note.path);
        }
        QCOMPARE(named, (std::set<QString>{"bad1.txt", "bad2.txt", "bad3.txt"}));
        QCOMPARE(f.state().runNotes, notes);
        QCOMPARE(f.stored().front().history.front().notes, notes);

        // The next sync starts with a clean list.
        disk.clear();
        QVERIFY(f.model->syncAndWait(f.id));
        QVERIFY(f.state().runNotes.empty());
    }

    void oneFailureIsOneItem()
    {
        FaultyFileSystem disk;
        Fixture f(&disk);
        f.left.write("bad.txt", "b");
        disk.fail(FaultyFileSystem::Operation::replace, EACCES, "bad");
        disk.fail(FaultyFileSystem::Operation::move, EACCES, "bad");
        QVERIFY(f.model->syncAndWait(f.id));
        QCOMPARE(*f.state().error, QStringLiteral("1 item couldn't be synced: see the list below."));
    }

    // Two-way, a file changed on both sides: the run keeps both copies and
    // names the file with the name it gave the other copy, as it stands on
    // both sides, so that the pair and the notification can say so.
    void aConflictIsNamed()
    {
        Fixture f;
        f.model->setMode(idText(f.id), QStringLiteral("twoWay"));
        QTRY_VERIFY(!f.state().isBusy());  // the preview the new mode started
        f.left.write("notes.txt", "one");
        QVERIFY(f.model->syncAndWait(f.id));
        f.left.write("notes.txt", "left side");
        f.right.write("notes.txt", "right side, longer");
        auto result = f.model->syncAndWait(f.id);
        QVERIFY(result && result->record);
        QCOMPARE(result->record->conflicts, 1);
        const std::set<std::string> kept = f.right.listing();
        QCOMPARE(kept.size(), 2u);
        QCOMPARE(f.left.listing(), kept);
        const std::string keptName = *std::find_if(kept.begin(), kept.end(), [](const std::string& name) {
            return name != "notes.txt";
        });
        QVERIFY2(keptName.starts_with("notes (conflict "), keptName.c_str());
        const RunNote conflict{RunNote::Kind::conflict, QStringLiteral("notes.txt"), QString::fromStdString(keptName)};
        QCOMPARE(result->record->notes, std::vector<RunNote>{conflict});
        QCOMPARE(f.state().runNotes, std::vector<RunNote>{conflict});
    }

    void cancellingTheApplyStopsTheEngine()
    {
        GateFileSystem gate;
        Fixture f(&gate);
        auto opener = qScopeGuard([&] { gate.open(); });
        for (int i = 0; i < 5; ++i) f.left.write("f" + std::to_string(i), "x");
        QSignalSpy finished(f.model.get(), &AppModel::syncFinished);

        QVERIFY(f.model->sync(f.id, manual));
        QVERIFY(gate.waitUntilReached());
        QCOMPARE(f.state().phase, PairRuntime::Phase::syncing);
        QVERIFY2(f.state().plan && f.state().plan->changes.size() == 5u, "the plan being applied stays on screen");
        QVERIFY2(!f.model->sync(f.id, manual) && !f.model->preview(f.id), "a busy pair starts nothing");
        f.model->cancel(f.id);
        QCOMPARE(f.state().phase, PairRuntime::Phase::syncing);  // until the run ends
        gate.open();

        auto result = waitForEnd(finished);
        QVERIFY(result && !result->record);
        QCOMPARE(*f.state().error, QStringLiteral("Sync stopped."));
        QVERIFY(!f.state().plan && !f.state().progress);
        QVERIFY(!f.pair().lastSync && f.pair().history.empty());
        QVERIFY2(f.right.listing().size() <= 1, "the engine stopped at its next check");
    }

    // The right folder renamed away and an empty one put at its path while
    // the run copies: the run stops, writes nothing into the new folder, and
    // is recorded as failed, with the changes it did not come to.
    void folderReplacedDuringTheApplyStopsTheRunAsFailed()
    {
        GateFileSystem gate;
        Fixture f(&gate);
        auto opener = qScopeGuard([&] { gate.open(); });
        for (int i = 0; i < 5; ++i) f.left.write("f" + std::to_string(i), "x");
        const std::string away = f.right.path() + " away";
        auto tidy = qScopeGuard([&] { std::filesystem::remove_all(away); });
        QSignalSpy finished(f.model.get(), &AppModel::syncFinished);

        QVERIFY(f.model->sync(f.id, manual));
        QVERIFY(gate.waitUntilReached());
        std::filesystem::rename(f.right.path(), away);
        std::filesystem::create_directory(f.right.path());
        gate.open();

        auto result = waitForEnd(finished);
        QVERIFY(result && result->record);
        QCOMPARE(result->record->added, 1);  // the copy under way, into the folder that went
        QCOMPARE(result->record->failures, 4);
        QVERIFY(f.state().error);
        QVERIFY2(f.state().error->contains(QStringLiteral("is no longer the one being synced")), qPrintable(*f.state().error));
        QCOMPARE(result->record->message, f.state().error);
        QVERIFY(f.right.listing().empty());
    }

    void deletingAPairDuringItsRunLeavesNoTrace()
    {
        GateFileSystem gate;
        Fixture f(&gate);
        auto opener = qScopeGuard([&] { gate.open(); });
        f.model->setMode(idText(f.id), QStringLiteral("twoWay"));
        QTRY_VERIFY(!f.state().isBusy());
        f.left.write("a.txt", "a");
        QSignalSpy finished(f.model.get(), &AppModel::syncFinished);

        QVERIFY(f.model->sync(f.id, manual));
        QVERIFY(gate.waitUntilReached());
        f.model->deletePair(f.id);
        gate.open();

        auto result = waitForEnd(finished);
        QVERIFY(result && !result->record);
        QVERIFY(!f.model->pair(f.id));
        QCOMPARE(f.model->state(f.id), PairRuntime{});
        QVERIFY(f.stored().empty());
        QVERIFY(!exists(f.model->baselinePath(f.id)));
    }

    // A two-way run saves its baseline when it ends; if the folders changed
    // meanwhile, that baseline belongs to the old folders and must go.
    void folderChangeDuringATwoWayRunDropsItsBaseline_data()
    {
        QTest::addColumn<bool>("changeFolder");
        QTest::newRow("unchanged") << false;
        QTest::newRow("folder changed") << true;
    }

    void folderChangeDuringATwoWayRunDropsItsBaseline()
    {
        QFETCH(bool, changeFolder);
        GateFileSystem gate;
        Fixture f(&gate);
        auto opener = qScopeGuard([&] { gate.open(); });
        TempFolder elsewhere;
        f.model->setMode(idText(f.id), QStringLiteral("twoWay"));
        QTRY_VERIFY(!f.state().isBusy());
        f.left.write("a.txt", "a");
        QSignalSpy finished(f.model.get(), &AppModel::syncFinished);

        QVERIFY(f.model->sync(f.id, manual));
        QVERIFY(gate.waitUntilReached());
        if (changeFolder) f.model->setRightPath(idText(f.id), path(elsewhere));
        gate.open();
        QVERIFY(waitForEnd(finished));
        QCOMPARE(exists(f.model->baselinePath(f.id)), !changeFolder);
    }

    void missingFolderShowsTheEngineError()
    {
        Fixture f;
        const QString gone = path(f.right) + QStringLiteral("/gone");
        f.model->setRightPath(idText(f.id), gone);
        QTRY_VERIFY(!f.state().isBusy());
        auto result = f.model->syncAndWait(f.id, AppModel::scheduleTrigger);
        QVERIFY(result && !result->record);
        QVERIFY2(f.state().error->contains(QStringLiteral("Is the drive connected?")), qPrintable(*f.state().error));
        QVERIFY(!f.state().plan && !f.pair().lastSync);
    }

    void previewShowsThePlanAndTouchesNothing()
    {
        Fixture f;
        f.left.write("a.txt", "a");
        QVERIFY(f.model->preview(f.id));
        QCOMPARE(f.state().phase, PairRuntime::Phase::scanning);
        QTRY_VERIFY(!f.state().isBusy());
        QCOMPARE(f.state().plan->count(Change::Kind::add), 1u);
        QVERIFY(f.right.listing().empty());
        QCOMPARE(f.state().quietUntil, distantPast);
        QVERIFY(!f.pair().lastSync);
    }

    void progressReachesTheScreenAtMostEvery40Milliseconds()
    {
        ProgressThrottle throttle;
        auto report = [](int completed) { return SyncProgress{completed, 10, 0, 0, "a"}; };
        QVERIFY(throttle.admit(report(0), 0.0));     // the first
        QVERIFY(!throttle.admit(report(1), 0.03));   // too soon
        QVERIFY(!throttle.admit(report(2), 0.04));   // not more than 0.04 s
        QVERIFY(throttle.admit(report(3), 0.0401));
        QVERIFY(throttle.admit(report(10), 0.0402));  // the final one, always
    }

    void syncAllSkipsPairsWithoutFolders()
    {
        Fixture f;
        const QUuid unfinished = f.model->addPair(path(f.left), std::nullopt);
        f.left.write("a.txt", "a");
        QSignalSpy finished(f.model.get(), &AppModel::syncFinished);
        f.model->syncAll();
        QCOMPARE(f.state().phase, PairRuntime::Phase::scanning);
        QCOMPARE(f.model->state(unfinished), PairRuntime{});
        auto result = waitForEnd(finished);
        QVERIFY(result && result->pairId == f.id && result->trigger == manual);
    }

    // Regression: quitting never joined the model's engine threads, which
    // could post into a model being destroyed. Shutting down stops the run
    // between items, waits for it and leaves nothing running.
    void shutdownStopsARunBetweenItemsAndWaitsForIt()
    {
        GateFileSystem gate;
        Fixture f(&gate);
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) f.left.write(name, name);
        QSignalSpy finished(f.model.get(), &AppModel::syncFinished);
        QVERIFY(f.model->sync(f.id, manual));
        QVERIFY(gate.waitUntilReached());
        std::thread opener([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            gate.open();
        });
        f.model->shutdown();
        opener.join();

        QCOMPARE(finished.count(), 1);  // delivered before shutdown() returned
        QCOMPARE(finished.at(0).at(0).value<SyncResult>().error, QStringLiteral("Sync stopped."));
        QVERIFY(f.right.listing().size() <= 1);  // the copy under way, no further item
        QVERIFY(!f.state().isBusy());
        QVERIFY(!f.model->sync(f.id, manual));  // nothing starts afterwards
    }

    // Engine work that does not stop in time delays quitting by the bounded
    // wait only; it ends later without touching the destroyed model.
    void shutdownWaitIsBounded()
    {
        GateFileSystem gate;
        auto opener = qScopeGuard([&] { gate.open(); });
        SupportFolder support;
        TempFolder left, right;
        left.write("stuck.txt", "s");
        AppModel::Options options = quickOptions(support.path());
        options.fileSystem = &gate;
        options.shutdownWait = std::chrono::milliseconds(300);
        auto model = std::make_unique<AppModel>(options);
        const QUuid id = model->addPair(path(left), path(right));
        QVERIFY(model->sync(id, manual));
        QVERIFY(gate.waitUntilReached());

        QElapsedTimer clock;
        clock.start();
        model.reset();
        QVERIFY(clock.elapsed() < 5'000);
        gate.open();
        QTest::qWait(300);  // the released engine's step results go nowhere
    }
};

KOLVAR_TEST_MAIN(SyncRunTests)
#include "SyncRunTests.moc"
