// Watchers, the delayed sync after changes, the quiet window and the
// schedule timer, with every interval shortened (see watchedOptions). The
// rules themselves are AutomationRulesTests'; these check that the model
// carries them out. A test that expects nothing more to happen waits for
// the pair to rest (waitForRest), never for a fixed time.

#include <QScopeGuard>
#include <QSignalSpy>
#include <filesystem>

#include "AutomationRules.h"
#include "GateFileSystem.h"
#include "FolderPresence.h"
#include "ModelTestSupport.h"
#include "WatchBarrier.h"

using namespace kolvar;
using namespace kolvar::test;

Q_DECLARE_METATYPE(std::vector<std::optional<kolvar::FolderIdentity>>)
Q_DECLARE_METATYPE(kolvar::FolderPresence)

namespace {

QString path(const TempFolder& folder) { return QString::fromStdString(folder.path()); }

struct Fixture {
    explicit Fixture(SyncMode mode = SyncMode::mirror, bool watch = true, FileSystem* disk = nullptr,
                     std::function<Timestamp()> clock = {})
    {
        AppModel::Options options = watchedOptions(support.path());
        options.fileSystem = disk;
        if (clock) options.clock = std::move(clock);
        model = std::make_unique<AppModel>(options);
        id = model->addPair(path(left), path(right));
        model->update(id, [&](SyncPair& pair) {
            pair.mode = mode;
            pair.watch = watch;
            pair.useTrash = false;
        });
        QTRY_VERIFY(!model->state(id).isBusy());
    }
    SyncPair pair() const { return *model->pair(id); }

    SupportFolder support;
    TempFolder left, right;
    std::unique_ptr<AppModel> model;
    QUuid id;
};

QStringList triggers(const QSignalSpy& finished)
{
    QStringList list;
    for (const auto& arguments : finished) list.append(arguments.at(0).value<SyncResult>().trigger);
    return list;
}

}  // namespace

class AutomationTests : public QObject {
    Q_OBJECT

private slots:
    void startWatchesAndPreviewsCompletePairs()
    {
        Fixture f;
        const QUuid unfinished = f.model->addPair();
        f.model->update(unfinished, [&](SyncPair& pair) {
            pair.watch = true;
            pair.leftPath = path(f.left);
        });
        AppModel model(quickOptions(f.support.path()));
        QVERIFY(!model.isWatching(f.id));  // loaded pairs wait for start()
        QCOMPARE(model.state(f.id), PairRuntime{});
        model.start();
        QVERIFY(model.isWatching(f.id));
        QVERIFY(!model.isWatching(unfinished));
        QCOMPARE(model.state(f.id).phase, PairRuntime::Phase::scanning);
        QCOMPARE(model.state(unfinished), PairRuntime{});
        QTRY_VERIFY(!model.state(f.id).isBusy());
    }

    void whatChangedWhileNothingRanIsSyncedAtStart_data()
    {
        QTest::addColumn<int>("onlyRight");  // files only on the right, which the mirror removes
        QTest::addColumn<bool>("heldBack");
        QTest::newRow("a new file") << 0 << false;
        QTest::newRow("many removals") << 25 << true;
    }

    // Regression: changes made while no owner ran waited for the next change
    // on disk, however long that took.
    void whatChangedWhileNothingRanIsSyncedAtStart()
    {
        QFETCH(int, onlyRight);
        QFETCH(bool, heldBack);
        Fixture f;
        f.model.reset();  // nothing runs, nothing watches
        f.left.write("new.txt", "n");
        for (int i = 0; i < onlyRight; ++i) f.right.write("extra" + std::to_string(i), "x");

        AppModel model(quickOptions(f.support.path()));
        QSignalSpy finished(&model, &AppModel::syncFinished);
        model.start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5'000);
        const auto result = finished.at(0).at(0).value<SyncResult>();
        QCOMPARE(result.trigger, AppModel::changesTrigger);
        QCOMPARE(result.heldBack, heldBack);
        QCOMPARE(f.right.exists("new.txt"), !heldBack);
        if (heldBack) QVERIFY(f.right.exists("extra0") && model.state(f.id).heldBack == onlyRight);
    }

    void aWatchedMirrorSwitchedToTwoWayCarriesARemovalOnTheRight_data()
    {
        QTest::addColumn<bool>("byHand");  // the mode changed in "pairs.json" rather than in the app
        QTest::newRow("in the app") << false;
        QTest::newRow("by hand") << true;
    }

    // Regression: after the switch the right folder stayed unwatched, and
    // with no baseline a file removed there was copied back from the left.
    void aWatchedMirrorSwitchedToTwoWayCarriesARemovalOnTheRight()
    {
        QFETCH(bool, byHand);
        Fixture f;
        writeSame(f.left, f.right, "kept.txt");
        writeSame(f.left, f.right, "removed.txt");
        f.model->start();
        QTRY_VERIFY(!f.model->state(f.id).isBusy());

        SyncPair twoWay = f.pair();
        twoWay.mode = SyncMode::twoWay;
        if (byHand) {
            // Replaced in one step, as editors save, so that it never reads half written.
            writeAll(f.support.pairsFile() + QStringLiteral(".new"), QByteArray::fromStdString(PairStore::encode({twoWay})));
            std::filesystem::rename((f.support.pairsFile() + QStringLiteral(".new")).toStdString(),
                                    f.support.pairsFile().toStdString());
        } else {
            f.model->setMode(idText(f.id), QStringLiteral("twoWay"));
        }
        QTRY_COMPARE(f.pair().mode, SyncMode::twoWay);
        // The pair is checked at once under its new mode, which writes the
        // baseline that later removals are told by.
        QTRY_VERIFY_WITH_TIMEOUT(exists(f.model->baselinePath(f.id)), 5'000);
        QTRY_VERIFY(!f.model->state(f.id).isBusy());

        std::filesystem::remove(f.right.path() + "/removed.txt");
        QTRY_VERIFY_WITH_TIMEOUT(!f.left.exists("removed.txt"), 5'000);
        QTRY_VERIFY(!f.model->state(f.id).isBusy());
        QVERIFY(!f.right.exists("removed.txt"));
        QVERIFY(f.left.exists("kept.txt") && f.right.exists("kept.txt"));
    }

    void burstOfChangesInTheSourceLeadsToOneSync()
    {
        Fixture f;
        f.model->start();
        QTRY_VERIFY(!f.model->state(f.id).isBusy());
        QSignalSpy finished(f.model.get(), &AppModel::syncFinished);

        f.right.write("only-right.txt", "r");  // a mirror watches its source only
        QVERIFY(waitForRest(*f.model, f.id));
        QCOMPARE(finished.count(), 0);

        for (int i = 0; i < 5; ++i) f.left.write("burst" + std::to_string(i), "x");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5'000);
        QVERIFY(waitForRest(*f.model, f.id));
        QCOMPARE(triggers(finished), QStringList{AppModel::changesTrigger});
        QVERIFY(f.right.exists("burst4"));
    }

    void twoWayPairReactsToEitherFolder()
    {
        Fixture f(SyncMode::twoWay);
        f.model->start();
        QTRY_VERIFY(!f.model->state(f.id).isBusy());
        QSignalSpy finished(f.model.get(), &AppModel::syncFinished);
        f.right.write("from-right.txt", "r");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5'000);
        QVERIFY(f.left.exists("from-right.txt"));
    }

    // Regression: an edit saved during a run or in the quiet window after it
    // was dropped until some later change.
    void changesWhileBusyOrJustAfterASyncLeadToOneCheckAfterTheQuietWindow()
    {
        GateFileSystem gate;
        Fixture f(SyncMode::mirror, true, &gate);
        auto opener = qScopeGuard([&] { gate.open(); });
        f.model->start();
        QTRY_VERIFY(!f.model->state(f.id).isBusy());
        f.left.write("first.txt", "1");
        QSignalSpy finished(f.model.get(), &AppModel::syncFinished);

        QVERIFY(f.model->sync(f.id, AppModel::manualTrigger));
        QVERIFY(gate.waitUntilReached());
        f.left.write("during.txt", "2");
        WatchBarrier barrier;
        QVERIFY(barrier.pass());  // delivered while the pair syncs
        QVERIFY(!f.model->isAutomationSettled(f.id));
        gate.open();
        QTRY_COMPARE(finished.count(), 1);
        f.left.write("after.txt", "3");  // within the quiet window
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 5'000);
        QVERIFY(waitForRest(*f.model, f.id));
        QCOMPARE(triggers(finished), (QStringList{AppModel::manualTrigger, AppModel::changesTrigger}));
        QVERIFY(f.right.exists("during.txt") && f.right.exists("after.txt"));
    }

    // A change seen in the quiet window after a sync may be the sync's own:
    // it leads to a check once the window is over, never to a sync of its
    // own, and a check that finds nothing syncs nothing. The test's clock
    // holds the window open until the test moves it on.
    void aChangeInTheQuietWindowIsCheckedOnceTheWindowIsOver()
    {
        Timestamp time = now();
        Fixture f(SyncMode::mirror, true, nullptr, [&time] { return time; });
        f.model->start();
        QVERIFY(waitForRest(*f.model, f.id));
        f.left.write("a.txt", "a");
        QSignalSpy finished(f.model.get(), &AppModel::syncFinished);
        QVERIFY(f.model->sync(f.id, AppModel::manualTrigger));
        QTRY_COMPARE(finished.count(), 1);
        QSignalSpy checks(f.model.get(), &AppModel::previewFinished);

        f.left.write("._a.txt", "left out by the patterns");
        WatchBarrier barrier;
        QVERIFY(barrier.pass());
        QVERIFY2(!f.model->isAutomationSettled(f.id), "the change in the window was dropped");
        QVERIFY(!f.model->state(f.id).isBusy());

        time += 1.0;  // the window is over
        QTRY_VERIFY_WITH_TIMEOUT(checks.count() == 1, 5'000);
        QVERIFY(waitForRest(*f.model, f.id));
        QCOMPARE(finished.count(), 1);
    }

    // The changes a two-way sync makes in both folders come back as events:
    // the check after the window finds nothing and starts no second sync.
    void aSyncsOwnChangesStartNothing()
    {
        Fixture f(SyncMode::twoWay);
        f.model->start();
        QTRY_VERIFY(!f.model->state(f.id).isBusy());
        f.left.write("from-left.txt", "l");
        f.right.write("from-right.txt", "r");
        QSignalSpy finished(f.model.get(), &AppModel::syncFinished);
        QSignalSpy checks(f.model.get(), &AppModel::previewFinished);
        QVERIFY(f.model->sync(f.id, AppModel::manualTrigger));
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(waitForRest(*f.model, f.id));
        QCOMPARE(finished.count(), 1);
        QVERIFY2(checks.count() > 0, "the sync's own changes were not checked");
        QVERIFY(f.model->state(f.id).plan && f.model->state(f.id).plan->isEmpty());
    }

    void folderPresence_data()
    {
        QTest::addColumn<std::vector<std::optional<FolderIdentity>>>("watched");
        QTest::addColumn<std::vector<std::optional<FolderIdentity>>>("current");
        QTest::addColumn<FolderPresence>("presence");
        const FolderIdentity one{1, 10}, two{1, 20}, again{1, 11};
        using List = std::vector<std::optional<FolderIdentity>>;
        QTest::newRow("as watched") << List{one, two} << List{one, two} << FolderPresence::watched;
        QTest::newRow("one gone") << List{one, two} << List{one, std::nullopt} << FolderPresence::away;
        QTest::newRow("missing from the start") << List{std::nullopt} << List{std::nullopt} << FolderPresence::away;
        QTest::newRow("back after missing at start") << List{std::nullopt} << List{one} << FolderPresence::returned;
        QTest::newRow("made again") << List{one, two} << List{again, two} << FolderPresence::returned;
    }

    void folderPresence()
    {
        QFETCH(std::vector<std::optional<FolderIdentity>>, watched);
        QFETCH(std::vector<std::optional<FolderIdentity>>, current);
        QFETCH(FolderPresence, presence);
        QCOMPARE(kolvar::folderPresence(watched, current), presence);
    }

    // Regression: a watched folder missing when watching started, or removed
    // and made again, was never watched again until a restart.
    void watchingFollowsAFolderThatGoesAwayAndComesBack()
    {
        TempFolder parent;
        const std::string source = parent.path() + "/source";
        Fixture f;
        f.model->update(f.id, [&](SyncPair& pair) { pair.leftPath = QString::fromStdString(source); });
        f.model->start();
        QTRY_VERIFY(f.model->state(f.id).folderAway);  // missing from the start

        std::filesystem::create_directory(source);
        parent.write("source/back.txt", "b");
        QTRY_VERIFY_WITH_TIMEOUT(f.right.exists("back.txt"), 5'000);  // the check once it is back
        QVERIFY(!f.model->state(f.id).folderAway);

        std::filesystem::remove_all(source);
        QTRY_VERIFY(f.model->state(f.id).folderAway);
        std::filesystem::create_directory(source);
        parent.write("source/back.txt", "b");
        QTRY_VERIFY(!f.model->state(f.id).folderAway);
        QVERIFY(waitForRest(*f.model, f.id));  // the check for its return is over
        parent.write("source/later.txt", "l");  // seen by the new watch
        QTRY_VERIFY_WITH_TIMEOUT(f.right.exists("later.txt"), 5'000);
    }

    // Regression: a pair that nobody watches said "Can't find …" after its
    // folder was back, until Compare was pressed. The folder's return is
    // noticed and the pair compared again, which copies nothing.
    void anUnwatchedPairIsComparedAgainWhenItsFolderIsBack()
    {
        TempFolder parent;
        const std::string source = parent.path() + "/source";
        Fixture f(SyncMode::mirror, false);
        f.model->update(f.id, [&](SyncPair& pair) { pair.leftPath = QString::fromStdString(source); });
        QTRY_VERIFY(!f.model->state(f.id).isBusy());
        f.model->start();
        QTRY_VERIFY(!f.model->state(f.id).isBusy() && f.model->state(f.id).folderMissing);
        QVERIFY2(f.model->state(f.id).error->startsWith("Can't find"), qPrintable(*f.model->state(f.id).error));

        std::filesystem::create_directory(source);
        parent.write("source/back.txt", "b");
        QTRY_VERIFY_WITH_TIMEOUT(!f.model->state(f.id).error && f.model->state(f.id).plan, 5'000);
        QVERIFY(!f.model->state(f.id).folderMissing);
        QCOMPARE(f.model->state(f.id).plan->changes.size(), 1u);
        QVERIFY(!f.right.exists("back.txt"));
    }

    void watcherFollowsTheFoldersAndTheSwitch()
    {
        Fixture f;
        f.model->start();
        f.model->setRightPath(idText(f.id), QString());
        QVERIFY2(!f.model->isWatching(f.id), "one folder is not enough");
        f.model->setRightPath(idText(f.id), path(f.right));
        QVERIFY(f.model->isWatching(f.id));
        QVERIFY(!f.model->state(f.id).watchIncomplete);
        f.model->setWatch(idText(f.id), false);
        QVERIFY(!f.model->isWatching(f.id));
        QTRY_VERIFY(!f.model->state(f.id).isBusy());
    }

    void pendingSyncStillRunsAfterWatchingStops()
    {
        Fixture f;
        f.model->start();
        QTRY_VERIFY(!f.model->state(f.id).isBusy());
        QSignalSpy finished(f.model.get(), &AppModel::syncFinished);
        f.left.write("a.txt", "a");
        WatchBarrier barrier;
        QVERIFY(barrier.pass());
        QVERIFY2(!f.model->isAutomationSettled(f.id), "the change did not wait for its sync");
        f.model->setWatch(idText(f.id), false);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5'000);
        QCOMPARE(triggers(finished), QStringList{AppModel::changesTrigger});
    }

    // When each schedule is due is AutomationRulesTests'; here a due pair
    // syncs once, and the time it records makes it not due again.
    void aDueScheduleSyncsOnceAndRecordsIt()
    {
        Fixture f(SyncMode::mirror, false);
        f.left.write("a.txt", "a");
        f.model->update(f.id, [&](SyncPair& pair) {
            pair.schedule = Schedule::hourly;
            pair.lastSync = now() - 7200;
        });
        QTRY_VERIFY(!f.model->state(f.id).isBusy());
        QSignalSpy finished(f.model.get(), &AppModel::syncFinished);
        f.model->start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5'000);
        QCOMPARE(triggers(finished), QStringList{AppModel::scheduleTrigger});
        QVERIFY(f.right.exists("a.txt"));
        const AutomationRules rules({}, now);
        QVERIFY(f.pair().lastSync && !rules.scheduleDue(f.pair().schedule, f.pair().lastSync));
    }

    void unreachablePairIsTriedOnEveryTick()
    {
        Fixture f(SyncMode::mirror, false);
        f.model->update(f.id, [&](SyncPair& pair) {
            pair.schedule = Schedule::quarterHour;
            pair.rightPath = path(f.right) + QStringLiteral("/unplugged");
        });
        QTRY_VERIFY(!f.model->state(f.id).isBusy());
        QSignalSpy finished(f.model.get(), &AppModel::syncFinished);
        f.model->start();
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 3, 5'000);
        for (const auto& arguments : finished) {
            const auto result = arguments.at(0).value<SyncResult>();
            QVERIFY(!result.record && result.error && result.error->contains(QStringLiteral("Can't find")));
        }
        QVERIFY(!f.pair().lastSync);
    }
};

KOLVAR_TEST_MAIN(AutomationTests)
#include "AutomationTests.moc"
