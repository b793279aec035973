// The model's construction, look-ups and edits, and what each edit sets off.

#include <QSignalSpy>

#include "ModelTestSupport.h"
#include "PairStatus.h"
#include "Planner/Planner.h"
#include "Scanner/Scanner.h"
#include "Support/FaultyFileSystem.h"

using namespace kolvar;
using namespace kolvar::test;

namespace {

// Only the scanning phase counts. The edit tests use this to tell whether an edit started a
// preview.
bool isScanning(const AppModel& model, const QUuid& id)
{
    return model.state(id).phase == PairRuntime::Phase::scanning;
}

void waitIdle(const AppModel& model, const QUuid& id)
{
    // Polls for up to ten seconds while running the event loop, so background work that reports
    // through signals can finish.
    QTRY_VERIFY_WITH_TIMEOUT(!model.state(id).isBusy(), 10'000);
}

}  // namespace

class AppModelTests : public QObject {
    Q_OBJECT

private slots:
    // The first model lives only in the inner scope and writes two pairs; a second model on the
    // same support folder must load both of them and select the first.
    void startsWithStoredPairsAndSelectsTheFirst()
    {
        SupportFolder support;
        QUuid first;
        {
            AppModel model(quickOptions(support.path()));
            // An empty store leaves nothing selected.
            QVERIFY(!model.selection());
            first = model.addPair();
            model.addPair();
        }
        AppModel model(quickOptions(support.path()));
        QCOMPARE(model.pairCount(), 2);
        QCOMPARE(model.selection(), std::optional<QUuid>(first));
        // Loaded pairs neither watch nor hold any runtime state until something starts them.
        QVERIFY(!model.isWatching(first));
        QCOMPARE(model.state(first), PairRuntime{});
    }

    void addPairAppendsSelectsAndStartsNothing()
    {
        SupportFolder support;
        TempFolder left, right;
        AppModel model(quickOptions(support.path()));
        model.addPair();
        // The spy is made after the first add, so it counts only the second add's signals; none
        // are expected, because adding a pair starts no preview.
        QSignalSpy runtime(&model, &AppModel::runtimeChanged);

        const QUuid id = model.addPair(QString::fromStdString(left.path() + "/"), QString::fromStdString(right.path()));
        QCOMPARE(model.pairs().back().id, id);
        QCOMPARE(model.selection(), std::optional<QUuid>(id));
        QCOMPARE(model.pair(id)->name, QString::fromStdString(left.path()).section('/', -1));
        QCOMPARE(runtime.count(), 0);
        QVERIFY(!model.state(id).plan);

        const QUuid unnamed = model.addPair();
        QCOMPARE(model.pair(unnamed)->name, QStringLiteral("New pair"));
        // Three pairs are expected in the file: the unnamed one, the pair with folders and the
        // second unnamed one.
        QCOMPARE(PairStore::decode(readAll(support.pairsFile()).toStdString())->size(), 3u);
    }

    void newPairDefaults()
    {
        const SyncPair pair = SyncPair::make(QStringLiteral("/home/me/Photos/"), std::nullopt);
        QCOMPARE(pair.name, QStringLiteral("Photos"));
        QCOMPARE(pair.mode, SyncMode::mirror);
        QVERIFY(pair.useTrash && !pair.watch && pair.schedule == Schedule::off);
        QVERIFY(!pair.lastSync && pair.history.empty() && !pair.id.isNull());
        // The engine's defaults, then a volume's Trash, lost+found and NFS's
        // silly-renamed files.
        QCOMPARE(pair.excludes.size(), static_cast<qsizetype>(Scanner::defaultExcludes().size() + 3));
        QVERIFY(pair.excludes.contains(QStringLiteral(".Trash-*")) && pair.excludes.contains(QStringLiteral("lost+found")) &&
                pair.excludes.contains(QStringLiteral(".nfs*")));
    }

    // Each edit is stored; some rebuild the watchers, drop the baseline or
    // preview, as the table says.
    void editsSetOffWhatTheyMust_data()
    {
        // dropsBaseline: the stored baseline file has been removed afterwards. previews: the pair
        // is scanning right after the edit.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("dropsBaseline");
        QTest::addColumn<bool>("previews");
        QTest::newRow("nothing") << "nothing" << false << false;
        QTest::newRow("name") << "name" << false << false;
        QTest::newRow("trash") << "trash" << false << false;
        QTest::newRow("schedule") << "schedule" << false << false;
        QTest::newRow("watch") << "watch" << false << false;
        QTest::newRow("excludes") << "excludes" << false << true;
        // Mode, swap and a new folder drop the baseline and preview. Excludes only preview; name,
        // Trash, schedule and watch are just stored.
        QTest::newRow("mode") << "mode" << true << true;
        QTest::newRow("swap") << "swap" << true << true;
        QTest::newRow("right folder") << "right" << true << true;
    }

    void editsSetOffWhatTheyMust()
    {
        QFETCH(QString, edit);
        QFETCH(bool, dropsBaseline);
        QFETCH(bool, previews);

        SupportFolder support;
        TempFolder left, right, elsewhere;
        AppModel model(quickOptions(support.path()));
        const QUuid id = model.addPair(QString::fromStdString(left.path()), QString::fromStdString(right.path()));
        const QString idString = idText(id);
        model.setWatch(idString, true);
        QVERIFY(model.isWatching(id));
        waitIdle(model, id);
        // For the "watch" row watching is switched off here, so that the edit below switches it
        // back on.
        if (edit == "watch") model.setWatch(idString, false);
        writeAll(model.baselinePath(id), "{}");
        QFile::remove(support.pairsFile());

        if (edit == "nothing") model.update(id, [](SyncPair&) {});
        if (edit == "name") model.setName(idString, QStringLiteral("Renamed"));
        if (edit == "trash") model.setUseTrash(idString, false);
        if (edit == "schedule") model.setSchedule(idString, 3600);
        if (edit == "watch") model.setWatch(idString, true);
        if (edit == "excludes") model.addExclude(idString, QStringLiteral("*.log"));
        if (edit == "mode") model.setMode(idString, QStringLiteral("twoWay"));
        if (edit == "swap") model.swapFolders(idString);
        if (edit == "right") model.setRightPath(idString, QString::fromStdString(elsewhere.path()));

        QVERIFY2(exists(support.pairsFile()), "every edit writes the file");
        // The first stored pair has to match the model's copy field for field.
        QCOMPARE(PairStore::decode(readAll(support.pairsFile()).toStdString())->front(), *model.pair(id));
        QCOMPARE(exists(model.baselinePath(id)), !dropsBaseline);
        QCOMPARE(isScanning(model, id), previews);
        if (edit == "watch") QVERIFY(model.isWatching(id));
        // Lets any preview started by the edit finish before the test returns.
        waitIdle(model, id);
    }

    // Each call is rejected: "both" is no mode, 60 seconds is no schedule, the exclude is blank or
    // already present, the id is not an id, the names are blank, and the uuid is unknown. The pair
    // compared at the end must be unchanged.
    void invalidEditsChangeNothing()
    {
        SupportFolder support;
        AppModel model(quickOptions(support.path()));
        const QUuid id = model.addPair();
        const SyncPair before = *model.pair(id);
        model.setMode(idText(id), QStringLiteral("both"));
        model.setSchedule(idText(id), 60);
        model.addExclude(idText(id), QStringLiteral("  "));
        model.addExclude(idText(id), before.excludes.front());
        model.setName(QStringLiteral("not an id"), QStringLiteral("x"));
        // A blank name would leave a row without a name in the sidebar.
        model.setName(idText(id), QString());
        model.setName(idText(id), QStringLiteral(" \t "));
        model.update(QUuid::createUuid(), [](SyncPair& pair) { pair.name = "x"; });
        QCOMPARE(*model.pair(id), before);
    }

    // Emptying the left folder drops the baseline like any folder change, but starts no preview,
    // since a pair with one folder cannot run.
    void clearingAFolderCountsAsAChange()
    {
        SupportFolder support;
        TempFolder left, right;
        AppModel model(quickOptions(support.path()));
        const QUuid id = model.addPair(QString::fromStdString(left.path()), QString::fromStdString(right.path()));
        writeAll(model.baselinePath(id), "{}");
        model.setLeftPath(idText(id), QString());
        QVERIFY(!model.pair(id)->leftPath);
        QVERIFY(!exists(model.baselinePath(id)));
        QVERIFY(!isScanning(model, id));  // no longer runnable
    }

    // Deleting the unselected c keeps b selected; deleting the selected b moves the selection to
    // the first pair, a; deleting the last pair leaves nothing selected and an empty list in the
    // file.
    void deleteMovesTheSelectionToTheFirstPair()
    {
        SupportFolder support;
        AppModel model(quickOptions(support.path()));
        const QUuid a = model.addPair(), b = model.addPair(), c = model.addPair();
        model.setSelection(b);
        model.deletePair(c);
        QCOMPARE(model.selection(), std::optional<QUuid>(b));
        model.deletePair(b);
        QCOMPARE(model.selection(), std::optional<QUuid>(a));
        model.deletePair(a);
        QVERIFY(!model.selection());
        QCOMPARE(readAll(support.pairsFile()), QByteArray("[]"));
        model.deletePair(QUuid::createUuid());  // no such pair: harmless
    }

    // movePair(2, 0) turns the order [0, 1, 2] into [2, 0, 1], which the second model must read
    // back from the file.
    void reorderingIsWrittenAndRead()
    {
        SupportFolder support;
        std::vector<QUuid> order;
        {
            AppModel model(quickOptions(support.path()));
            for (int i = 0; i < 3; ++i) order.push_back(model.addPair());
            model.movePair(2, 0);
            QSignalSpy changed(&model, &AppModel::pairsChanged);
            // Setting an identical list still writes the file but emits no pairsChanged.
            model.setPairs(model.pairs());  // the same list: written, nobody told
            QCOMPARE(changed.count(), 0);
        }
        AppModel model(quickOptions(support.path()));
        QCOMPARE(model.pairs()[0].id, order[2]);
        QCOMPARE(model.pairs()[1].id, order[0]);
        QCOMPARE(model.pairs()[2].id, order[1]);
    }

    // An id matches regardless of case, since the lowercased text finds c. A name matches exactly
    // and with case: "Photos" finds a and b in list order, and "photos" finds nothing.
    void findsPairsByIdOrName()
    {
        SupportFolder support;
        AppModel model(quickOptions(support.path()));
        const QUuid a = model.addPair(QStringLiteral("/x/Photos"), std::nullopt);
        const QUuid b = model.addPair(QStringLiteral("/y/Photos"), std::nullopt);
        const QUuid c = model.addPair(QStringLiteral("/y/Music"), std::nullopt);
        QCOMPARE(model.findPairs(idText(c).toLower()), QList<QUuid>{c});
        QCOMPARE(model.findPairs(QStringLiteral("Photos")), (QList<QUuid>{a, b}));
        QVERIFY(model.findPairs(QStringLiteral("photos")).isEmpty());
    }

    // A damaged file "[" must stay byte for byte as it was, and no set-aside copy may be made,
    // even though addPair still changes the model in memory.
    void readOnlyModelNeverWrites()
    {
        SupportFolder support;
        writeAll(support.pairsFile(), "[");  // damaged, and not ours to set aside
        AppModel::Options options = quickOptions(support.path());
        options.readOnly = true;
        AppModel model(options);
        model.addPair();
        QCOMPARE(readAll(support.pairsFile()), QByteArray("["));
        QVERIFY(!model.store().setAsidePath());
    }

    // The injected ENOSPC hits the first write of "pairs.json" only. The pair stays in memory
    // without a file, and the next successful write stores both pairs.
    void storeWriteFailureKeepsThePairsInMemory()
    {
        SupportFolder support;
        FaultyFileSystem disk;
        AppModel::Options options = quickOptions(support.path());
        options.fileSystem = &disk;
        AppModel model(options);
        disk.fail(FaultyFileSystem::Operation::writeFile, ENOSPC, "pairs.json", 1);
        const QUuid first = model.addPair();
        QCOMPARE(model.pairCount(), 1);
        QVERIFY(!exists(support.pairsFile()));
        model.addPair();  // the next change writes the whole list
        auto stored = PairStore::decode(readAll(support.pairsFile()).toStdString());
        QCOMPARE(stored->size(), 2u);
        QCOMPARE(stored->front().id, first);
    }

    // Several rows test precedence: scanning wins over a missing folder, and a failed note is not
    // counted as a conflict. 999 of 1000 shows 99%, so the fraction is cut rather than rounded.
    void statusLine_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("status");
        QTest::newRow("scanning beats missing folders") << "scanning" << QStringLiteral("Comparing\u2026");
        QTest::newRow("syncing before progress") << "syncing" << QStringLiteral("Syncing 0%");
        QTest::newRow("syncing 99.9%") << "syncing999" << QStringLiteral("Syncing 99%");
        QTest::newRow("no folders") << "nofolders" << QStringLiteral("Choose folders");
        QTest::newRow("error") << "error" << QStringLiteral("Needs attention");
        QTest::newRow("never synced") << "fresh" << QStringLiteral("Not synced yet");
        QTest::newRow("even") << "even" << QStringLiteral("Even \u00B7 synced AGO");
        QTest::newRow("one conflict kept by the last sync") << "conflict" << QStringLiteral("1 conflict kept \u00B7 synced AGO");
        QTest::newRow("two conflicts kept") << "conflicts" << QStringLiteral("2 conflicts kept \u00B7 synced AGO");
        QTest::newRow("a failure is not a conflict") << "failed" << QStringLiteral("Even \u00B7 synced AGO");
        QTest::newRow("one change, singular") << "changes" << QStringLiteral("1 change waiting");
        // The plan below adds new.txt and removes D with its two files: 1 + 3 = 4 changes.
        QTest::newRow("a removed folder counts what it holds") << "folder" << QStringLiteral("4 changes waiting");
    }

    void statusLine()
    {
        QFETCH(QString, situation);
        QFETCH(QString, status);
        // Both folders are set, so each situation below removes or adds only what it needs.
        SyncPair pair = SyncPair::make(QStringLiteral("/a"), QStringLiteral("/b"));
        PairRuntime state;
        if (situation == "scanning") {
            state.phase = PairRuntime::Phase::scanning;
            // The folder is missing as well, so this row shows that scanning is reported first.
            pair.rightPath.reset();
        }
        if (situation.startsWith("syncing")) state.phase = PairRuntime::Phase::syncing;
        if (situation == "syncing999") state.progress = SyncProgress{999, 1000, 0, 0, "x"};
        if (situation == "nofolders") pair.leftPath.reset();
        if (situation == "error") state.error = QStringLiteral("Sync stopped.");
        // startsWith("conflict") covers both the "conflict" and the "conflicts" rows; all three
        // situations need a past sync for the "synced AGO" part.
        if (situation == "even" || situation.startsWith("conflict") || situation == "failed") pair.lastSync = 1;
        const RunNote conflict{RunNote::Kind::conflict, QStringLiteral("a.txt"), QString()};
        if (situation == "conflict") state.runNotes = {conflict};
        if (situation == "conflicts") state.runNotes = {conflict, conflict};
        if (situation == "failed") state.runNotes = {{RunNote::Kind::failed, QStringLiteral("a.txt"), QStringLiteral("Permission denied")}};
        if (situation == "changes") {
            SyncPlan plan;
            plan.changes = {Change{}};
            state.plan = plan;
        }
        if (situation == "folder") {
            // An add and one removal of a folder of two files.
            const FileEntry file{1, fileTimeFromNanoseconds(1), false}, folder{0, fileTimeFromNanoseconds(1), true};
            // In mirror mode the right side's D, D/a and D/b exist only on the right, so the plan
            // removes each of them along with adding new.txt.
            state.plan = Planner::plan(SyncMode::mirror, {{"new.txt", file}}, {{"D", folder}, {"D/a", file}, {"D/b", file}});
        }
        // The age lambda answers "AGO", so the expected strings do not depend on the clock.
        QCOMPARE(PairStatus::text(pair, state, [](Timestamp) { return QStringLiteral("AGO"); }), status);
    }

    // Regression: a pair renamed by hand in "pairs.json" got its old name back
    // from the next write. The model reads the file before it writes, and
    // follows it when it changes.
    void handEditsOfTheFileAreKept()
    {
        SupportFolder support;
        TempFolder left, right;
        AppModel model(quickOptions(support.path()));
        const QUuid id = model.addPair(QString::fromStdString(left.path()), QString::fromStdString(right.path()));
        model.setUseTrash(idText(id), false);
        // Decodes the current file, renames its first pair and writes it back, as a person editing
        // the file would.
        const auto editByHand = [&](const QString& name) {
            auto pairs = *PairStore::decode(readAll(support.pairsFile()).toStdString());
            pairs[0].name = name;
            writeAll(support.pairsFile(), QByteArray::fromStdString(PairStore::encode(pairs)));
        };

        // Written just before a run records: the record goes onto the edit.
        editByHand(QStringLiteral("First edit"));
        // The run's record has to land on top of the hand edit: the stored name is the edited one
        // and the history holds one record.
        QVERIFY(model.syncAndWait(id));
        auto stored = *PairStore::decode(readAll(support.pairsFile()).toStdString());
        QCOMPARE(stored[0].name, QStringLiteral("First edit"));
        QCOMPARE(stored[0].history.size(), std::size_t{1});

        // Left alone, the model follows the file by itself.
        QSignalSpy changed(&model, &AppModel::pairsChanged);
        editByHand(QStringLiteral("Second edit"));
        // Nothing in the test triggers a reload; the polling waits for the model to pick up the
        // changed file by itself.
        QTRY_COMPARE(model.pair(id)->name, QStringLiteral("Second edit"));
        // An empty problem means the hand-written file was read without trouble.
        QCOMPARE(model.storeProblem(), QString());
    }

    void aFileThatNoLongerReadsIsSetAsideAndThePairsKept()
    {
        SupportFolder support;
        AppModel model(quickOptions(support.path()));
        const QUuid id = model.addPair();
        QSignalSpy problem(&model, &AppModel::storeProblemChanged);
        // Truncated JSON that no longer decodes, written while the model is running.
        writeAll(support.pairsFile(), "[{\"id\":");
        // The model notices the damaged file by itself and reports one problem.
        QTRY_COMPARE(problem.count(), 1);
        // Said with where the file went wrong, as kolvar-cli says it.
        QVERIFY2(model.storeProblem().contains(QStringLiteral("could not be read (")) &&
                     model.storeProblem().contains(QStringLiteral("); it was kept as")),
                 qPrintable(model.storeProblem()));
        // The pair in memory survives, and it is written back over the damaged file, while the
        // damaged bytes are kept unchanged at the set-aside path.
        QCOMPARE(model.pairCount(), 1);
        const auto stored = PairStore::decode(readAll(support.pairsFile()).toStdString());
        QVERIFY(stored && stored->size() == 1 && stored->front().id == id);  // written again
        QCOMPARE(readAll(*model.store().setAsidePath()), QByteArray("[{\"id\":"));
    }
};

KOLVAR_TEST_MAIN(AppModelTests)
#include "AppModelTests.moc"
