// One owner of the stored pairs: the model that waits while another process
// (a real `kolvar-cli daemon`) owns them, and takes them over when it stops.

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include "ModelTestSupport.h"
#include "StoreOwnership.h"

using namespace kolvar;
using namespace kolvar::test;

namespace {

QString path(const TempFolder& folder) { return QString::fromStdString(folder.path()); }

std::vector<SyncPair> storedPairs(const SupportFolder& support)
{
    return PairStore::decode(readAll(support.pairsFile()).toStdString()).value_or(std::vector<SyncPair>{});
}

// `kolvar-cli daemon` on the support folder, its diagnostics gathered.
class Daemon {
public:
    explicit Daemon(const SupportFolder& support)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QFileInfo(support.path()).path());
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(KOLVAR_CLI_PATH), {QStringLiteral("daemon")});
    }
    ~Daemon()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished();
    }
    // Waits until the daemon says `text` on its standard error.
    bool said(const QString& text)
    {
        for (int round = 0; round < 600 && !errors_.contains(text); ++round) {
            process_.waitForReadyRead(50);
            errors_ += QString::fromUtf8(process_.readAllStandardError());
        }
        return errors_.contains(text);
    }
    void stop()
    {
        process_.terminate();
        process_.waitForFinished(10'000);
    }
    qint64 pid() const { return process_.processId(); }
    const QString& errors() const { return errors_; }

private:
    QProcess process_;
    QString errors_;
};

}  // namespace

class StoreOwnershipTests : public QObject {
    Q_OBJECT

private slots:
    void noticeNamesTheOwner_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("pid");  // 0: unknown
        QTest::addColumn<QString>("who");
        QTest::newRow("named") << "kolvar-cli" << qint64{4242} << "kolvar-cli (process 4242)";
        QTest::newRow("name unreadable") << "" << qint64{77} << "another process (process 77)";
        QTest::newRow("nothing known") << "" << qint64{0} << "another process";
    }

    void noticeNamesTheOwner()
    {
        QFETCH(QString, name);
        QFETCH(qint64, pid);
        QFETCH(QString, who);
        const StoreOwner owner{name, pid ? std::optional<qint64>(pid) : std::nullopt};
        QCOMPARE(StoreOwnership::notice(owner),
                 "Your pairs are in use by " + who +
                     ". Kolvar takes them over as soon as it stops; until then nothing can be changed or synced here.");
        QCOMPARE(StoreOwnership::notice(std::nullopt), QString());
    }

    // Regression: the app started while the daemon ran stayed read-only for
    // its whole session, yet watched and synced the same pairs, and every
    // edit made in the window vanished.
    void modelWaitsForTheDaemonAndTakesOverWhenItStops()
    {
        SupportFolder support;
        TempFolder left, right;
        QUuid id;
        {
            AppModel seed(quickOptions(support.path()));
            id = seed.addPair(path(left), path(right));
            seed.update(id, [](SyncPair& pair) {
                pair.watch = true;
                pair.useTrash = false;
            });
            QTRY_VERIFY(!seed.state(id).isBusy());
        }
        Daemon daemon(support);
        QVERIFY2(daemon.said(QStringLiteral("Ctrl-C or SIGTERM stops")), qPrintable(daemon.errors()));

        AppModel::Options options = quickOptions(support.path());
        options.claimStore = true;
        AppModel model(options);
        QSignalSpy ownerChanged(&model, &AppModel::storeOwnerChanged);
        QVERIFY(model.storeOwned());
        QCOMPARE(model.storeOwnerNotice(), StoreOwnership::notice(StoreOwner{QStringLiteral("kolvar-cli"), daemon.pid()}));
        QCOMPARE(model.pairCount(), 1);  // shown, read-only

        // Nothing starts and nothing changes while the daemon owns the pairs.
        model.start();
        QVERIFY(!model.isWatching(id));
        QVERIFY(!model.sync(id, AppModel::manualTrigger));
        QVERIFY(model.addPair().isNull());
        model.setName(idText(id), QStringLiteral("Edited in the window"));
        model.deletePair(id);
        QCOMPARE(model.pairCount(), 1);
        QCOMPARE(model.pair(id)->name, QString::fromStdString(left.path()).section('/', -1));
        // The daemon alone syncs a change on disk.
        QSignalSpy runtime(&model, &AppModel::runtimeChanged);
        left.write("while-owned.txt", "x");
        QTRY_VERIFY_WITH_TIMEOUT(!storedPairs(support).empty() && !storedPairs(support)[0].history.empty(), 20'000);
        QVERIFY(right.exists("while-owned.txt"));
        QCOMPARE(runtime.count(), 0);

        // A change the daemon stored meanwhile is what the model takes over.
        std::vector<SyncPair> edited = storedPairs(support);
        QCOMPARE(edited.size(), std::size_t{1});
        edited[0].name = QStringLiteral("Renamed by hand");
        writeAll(support.pairsFile(), QByteArray::fromStdString(PairStore::encode(edited)));

        daemon.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!model.storeOwned(), 5'000);
        QVERIFY(ownerChanged.count() >= 1);
        QCOMPARE(model.storeOwnerNotice(), QString());
        QCOMPARE(model.pair(id)->name, QStringLiteral("Renamed by hand"));
        QVERIFY(model.isWatching(id));  // start() was asked for: it happens now

        const QUuid added = model.addPair();
        QVERIFY(!added.isNull());
        QCOMPARE(storedPairs(support).size(), std::size_t{2});
        left.write("after-takeover.txt", "y");
        QTRY_VERIFY_WITH_TIMEOUT(right.exists("after-takeover.txt"), 10'000);
    }

    // Regression: a hand edit of "pairs.json" made while the daemon ran was
    // overwritten by its next recorded run.
    void daemonKeepsAHandEditWhenItRecordsARun()
    {
        SupportFolder support;
        TempFolder left, right;
        QUuid id;
        {
            AppModel seed(quickOptions(support.path()));
            id = seed.addPair(path(left), path(right));
            seed.update(id, [](SyncPair& pair) {
                pair.watch = true;
                pair.useTrash = false;
            });
        }
        Daemon daemon(support);
        QVERIFY2(daemon.said(QStringLiteral("Ctrl-C or SIGTERM stops")), qPrintable(daemon.errors()));

        std::vector<SyncPair> edited = storedPairs(support);
        edited[0].name = QStringLiteral("Renamed by hand");
        writeAll(support.pairsFile(), QByteArray::fromStdString(PairStore::encode(edited)));
        left.write("new.txt", "n");
        QTRY_VERIFY_WITH_TIMEOUT(!storedPairs(support).empty() && !storedPairs(support)[0].history.empty(), 20'000);
        daemon.stop();
        const std::vector<SyncPair> stored = storedPairs(support);
        QCOMPARE(stored[0].name, QStringLiteral("Renamed by hand"));
        QCOMPARE(stored[0].history.front().trigger, AppModel::changesTrigger);
        QVERIFY(right.exists("new.txt"));
    }
};

KOLVAR_TEST_MAIN(StoreOwnershipTests)
#include "StoreOwnershipTests.moc"
